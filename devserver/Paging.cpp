/*
 * Reads and range-checks the paging parameters of a request, throwing a bad-input error that names
 * the parameter at fault.
 */
#include "devserver/Paging.h"

#include "devserver/ApiError.h"
#include "devserver/ApiRequest.h"

namespace devserver {

Paging Paging::read(const ApiRequest& request)
{
    Paging paging;
    paging.m_pageNo = request.optionalInteger("pageNo").value_or(1);
    const qint64 size = request.optionalInteger("pageSize").value_or(kDefaultPageSize);
    paging.m_cursor = request.optionalInteger("cursor");
    if (paging.m_pageNo < 0 || paging.m_pageNo > kMaxPageNo)
        throw ApiError::badInput("pageNo");
    // A list service that pages up before it ever paged down asks for page 0.
    paging.m_pageNo = qMax<qint64>(paging.m_pageNo, 1);
    if (size < 1 || size > kMaxPageSize)
        throw ApiError::badInput("pageSize");
    if (paging.m_cursor && *paging.m_cursor < 0)
        throw ApiError::badInput("cursor");
    // Fits in int, as it was checked to be at most kMaxPageSize.
    paging.m_pageSize = int(size);
    return paging;
}

QJsonObject Paging::keyedPage(const QJsonArray& items, const QList<QVariantMap>& rows, const QString& keyColumn) const
{
    // On an empty page, the cursor given is echoed while paging on from it, and 0 otherwise:
    // pageNo 3 with cursor 1200 and no rows gives 1200, while pageNo 1 gives 0.
    const qint64 next = rows.isEmpty() ? (continuesAfterCursor() ? cursor() : 0) : rows.last().value(keyColumn).toLongLong();
    return QJsonObject{{"cursor", next}, {"data", items}};
}

} // namespace devserver
