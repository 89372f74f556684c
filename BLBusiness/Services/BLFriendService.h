#pragma once
// A user's follows or fans page by page, following and unfollowing, and
// the follow state between two users. Owned by its page, which keeps the
// paging state through it.
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "BLBusiness/API/BLCoreService.h"
#include "BLBusiness/Models/BLFriend.h"
#include "BLBusiness/Services/BLServiceSupport.h"

class BLFriendService : public BLCoreService {
public:
    using ListAnswer = BLAnswer<BLServiceSupport::BLPage<BLFriend>>;
    using ListCallback = BLServiceSupport::BLListCallback<BLFriend>;
    using SuccessCallback = BLAnswerCallback<void>;
    // The value: whether the one user follows the other.
    using FollowStatusCallback = BLAnswerCallback<bool>;

    explicit BLFriendService(QObject* parent = nullptr)
        : BLCoreService(parent)
    {
    }

    // Page 1 of the user's follows (type true) or fans (false). The paging
    // (whose list, which page next) moves only with a page that came.
    QString fetchDataForPullDownWithUID(qint64 uid, bool type, bool force, ListCallback callback);
    // The next page of the list last pulled down.
    QString fetchDataForDragUpWithCallback(ListCallback callback);
    QString fetchDataWithForce(bool force, ListCallback callback);

    // As the signed-in user.
    QString followUser(qint64 uid, SuccessCallback callback);
    QString unFollowUser(qint64 uid, SuccessCallback callback);
    QString fetchFollowStatusFromUser(qint64 fromUid, qint64 toUser, FollowStatusCallback callback);

    qint64 uID() const { return m_paging.uID; }
    bool isFollowList() const { return m_followList; }
    qint64 pageIndex() const { return m_paging.pageIndex; }
    qint64 cursor() const { return m_paging.cursor; }

private:
    QString fetchPage(const BLServiceSupport::BLPagingState& asked, bool followList, bool force,
                      ListCallback callback);

    BLServiceSupport::BLPagingState m_paging;
    bool m_followList = false;
};
