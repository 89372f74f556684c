/*
 * Discovery operations: three feeds go through sendFeed with only a page, and the home and global
 * timelines may take a reader for large answers. The anchors list builds its values itself.
 */
#include "BLBusiness/API/BLAPIManager.h"

#include "BLBusiness/Session/BLUserInfo.h"

using Id = BLAPIEndpointId;

namespace {
constexpr qint64 kNoCursor = -1;
}

QString BLAPIManager::fetchDiscoveryListWithPage(qint64 page, Callback resutlCallBack, BLAPIAnswerReader reader)
{
    return sendFeed(Id::HomeTimeline, page, std::move(resutlCallBack), std::move(reader));
}

QString BLAPIManager::fetchTestDiscoveryListWithPage(qint64 page, Callback resutlCallBack, BLAPIAnswerReader reader)
{
    return sendFeed(Id::GlobalTimeline, page, std::move(resutlCallBack), std::move(reader));
}

QString BLAPIManager::fetchAnthorsListCursor(qint64 cursor, qint64 pageIndex, Callback callback)
{
    // The uid is read from BLUserInfo at call time and goes as decimal text per the row.
    Args values{{"uid", BLUserInfo::uid()}, {"pageNo", pageIndex}, {"pageSize", kFeedPageSize}};
    // -1 leaves "cursor" out, as for a first page; any other value, 0 included, is sent.
    if (cursor != kNoCursor)
        values.append({"cursor", cursor});
    return send(Id::QueryAnchors, values, std::move(callback));
}

QString BLAPIManager::fetchLivePrewListPageIndex(qint64 pageIndex, Callback callback)
{
    return sendFeed(Id::PreviewTimeline, pageIndex, std::move(callback));
}
