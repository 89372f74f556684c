#pragma once
// Encoded answers of the feed pages, kept while nothing in the database
// changes: an entry is found only under the database generation it was made
// in (Database::generation(), which every write that changes a row bumps).
// A feed page depends on its viewer (paid rooms, followed hosts, the
// viewer's own figures), so entries are kept per feed, viewer, page and
// size.
//
//     const EncodedPageCache::Key key{"home", viewer, pageNo, pageSize};
//     if (auto hit = cache.find(key, db.generation()))
//         return ApiReply::encoded(*hit);
//     ... build the page, encode it ...
//     cache.insert(key, db.generation(), encoded);
//
// At most kMaxEntries are kept; a new generation or a full cache starts
// afresh.
#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace devserver {

class EncodedPageCache {
public:
    static constexpr qsizetype kMaxEntries = 4096;

    struct Key {
        QString feed;
        qint64 viewer = 0;
        qint64 pageNo = 0;
        int pageSize = 0;
        bool operator==(const Key&) const = default;
    };

    std::optional<QByteArray> find(const Key& key, quint64 generation) const;
    void insert(const Key& key, quint64 generation, QByteArray encoded);

private:
    QHash<Key, QByteArray> m_pages;
    quint64 m_generation = 0;
};

size_t qHash(const EncodedPageCache::Key& key, size_t seed = 0);

} // namespace devserver
