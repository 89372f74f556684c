#pragma once
// The paging parameters of the lists: "pageNo" and "pageSize" everywhere,
// "cursor" (the sort key of the last item of the previous page) for the
// lists that page by key, newest first.
#include <QJsonArray>
#include <QJsonObject>
#include <QVariantMap>
#include <optional>

namespace devserver {

class ApiRequest;

class Paging {
public:
    static constexpr int kDefaultPageSize = 20;
    static constexpr int kMaxPageSize = 50;
    static constexpr qint64 kMaxPageNo = 100000;

    static Paging read(const ApiRequest& request);

    qint64 pageNo() const { return m_pageNo; }
    int pageSize() const { return m_pageSize; }
    qint64 offset() const { return (m_pageNo - 1) * m_pageSize; }

    // Keyed lists continue after the cursor from the second page on; the
    // first page never depends on an older cursor.
    bool continuesAfterCursor() const { return m_pageNo > 1 && m_cursor.has_value(); }
    qint64 cursor() const { return m_cursor.value_or(0); }

    // {"cursor": the key of the last row (or the cursor given, on an empty
    //  page), "data": items}
    QJsonObject keyedPage(const QJsonArray& items, const QList<QVariantMap>& rows, const QString& keyColumn) const;

private:
    qint64 m_pageNo = 1;
    int m_pageSize = kDefaultPageSize;
    std::optional<qint64> m_cursor;
};

} // namespace devserver
