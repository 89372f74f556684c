#pragma once
// What the image cache's disk level holds, as it counts it: each file by
// name, with what it takes on disk and when it was written, the oldest
// first, and the sum of them. Plain data, so that a write or a trim of the
// disk level finds its files here and never lists its folder.
// Lives in its ImageDiskStore; one thread at a time (the store's lock).
#include <QHash>
#include <QString>

#include <optional>
#include <set>
#include <utility>

namespace platform {

class ImageDiskAccount {
public:
    struct File {
        QString name;
        qint64 bytes = 0;
        qint64 writtenMs = 0;
    };

    // Counts the file in place of whatever was counted under its name.
    void put(const File& file);
    void erase(const QString& name);
    void clear();
    bool contains(const QString& name) const { return m_files.contains(name); }

    // The file written first (by name among those written at the same time).
    std::optional<File> oldest() const;
    qint64 bytes() const { return m_bytes; }
    int count() const { return int(m_files.size()); }

private:
    struct Counted {
        qint64 bytes;
        qint64 writtenMs;
    };
    QHash<QString, Counted> m_files;
    std::set<std::pair<qint64, QString>> m_oldestFirst;
    qint64 m_bytes = 0;
};

} // namespace platform
