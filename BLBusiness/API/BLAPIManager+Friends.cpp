/*
 * Follow-graph operations: the two lists go through sendPagedList with the caller's paging and
 * force flag. Follow and unfollow send the signed-in uid as fromUid, and the status query takes
 * both ids from the caller.
 */
#include "BLBusiness/API/BLAPIManager.h"

#include "BLBusiness/Session/BLUserInfo.h"

using Id = BLAPIEndpointId;

QString BLAPIManager::fetchFollowListWithUID(qint64 uid, qint64 cursor, qint64 pageIndex, qint64 pageSize, bool force,
                                             Callback callback)
{
    return sendPagedList(Id::FollowList, uid, cursor, pageIndex, pageSize, force, std::move(callback));
}

QString BLAPIManager::followUser(qint64 uid, Callback callback)
{
    // BLUserInfo::uid() is read when the values are built, so the request names the user signed in
    // at the call.
    return send(Id::Follow, {{"fromUid", BLUserInfo::uid()}, {"toUid", uid}}, std::move(callback));
}

QString BLAPIManager::unFollowUser(qint64 uid, Callback callback)
{
    return send(Id::Unfollow, {{"fromUid", BLUserInfo::uid()}, {"toUid", uid}}, std::move(callback));
}

QString BLAPIManager::fetchFollowStatusFromUser(qint64 fromUid, qint64 toUser, Callback callback)
{
    return send(Id::IsFollow, {{"fromUid", fromUid}, {"toUid", toUser}}, std::move(callback));
}

QString BLAPIManager::fetchFanListWithUID(qint64 uid, qint64 cursor, qint64 pageIndex, qint64 pageSize, bool force,
                                          Callback callback)
{
    return sendPagedList(Id::FanList, uid, cursor, pageIndex, pageSize, force, std::move(callback));
}
