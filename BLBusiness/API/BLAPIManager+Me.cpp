/*
 * Operations on the user's own data. Each packs its values as named arguments, hands them to the
 * shared send path, and returns the request id that path gives back. The live list goes through
 * the paged helper, which decides whether a cursor is sent. The profile update builds its
 * arguments field by field and may attach the avatar bytes as an upload part.
 */
#include "BLBusiness/API/BLAPIManager.h"

#include "BLBusiness/Models/BLUser.h"

using Id = BLAPIEndpointId;

QString BLAPIManager::fetchLiveListWithUID(qint64 uid, qint64 cursor, qint64 pageIndex, qint64 pageSize, bool force,
                                           Callback callback)
{
    // On page 1 the helper leaves the cursor out, so the value passed here only matters from page
    // 2 on.
    return sendPagedList(Id::LiveList, uid, cursor, pageIndex, pageSize, force, std::move(callback));
}

QString BLAPIManager::fetchUserInfoWithID(qint64 uid, Callback callback)
{
    return send(Id::QueryUserInfo, {{"uid", uid}}, std::move(callback));
}

QString BLAPIManager::deleteLiveWithRoomID(qint64 roomId, Callback callback)
{
    return send(Id::DeleteLive, {{"roomId", roomId}}, std::move(callback));
}

QString BLAPIManager::updateUserInfo(const BLUser& user, Callback callback)
{
    // Only what the record knows is sent: an unset sex or an unknown login
    // source must not overwrite the server's.
    Args values;
    if (!user.name().isNull())
        values.append({"nickname", user.name()});
    if (!user.introduction().isNull())
        values.append({"introduction", user.introduction()});
    if (user.sex() != 0)
        values.append({"gender", user.sex()});
    if (!user.sinaUid().isNull())
        values.append({"outerId", user.sinaUid()});
    if (user.loginType() != -1)
        values.append({"source", user.loginType()});
    // Force is always true here. The avatar bytes become an upload part only when the definition
    // names a part and the bytes are non-empty; otherwise the request goes without a part.
    return send(Id::SetUserInfo, values, std::move(callback), true, user.avatarData());
}

QString BLAPIManager::bindGetuiClientID(const QString& clientId, Callback callback)
{
    // An empty client id sends no "cid" at all, instead of the empty text that the String form
    // would otherwise send.
    if (clientId.isEmpty())
        return send(Id::BindGetuiClientID, {}, std::move(callback));
    return send(Id::BindGetuiClientID, {{"cid", clientId}}, std::move(callback));
}

QString BLAPIManager::fetchInviteCodeWithCallback(Callback callback)
{
    return send(Id::QueryInviteCodes, {}, std::move(callback));
}

QString BLAPIManager::checkInviteCode(const QString& inviteCode, Callback allback)
{
    return send(Id::CheckInviteCode, {{"inviteCode", inviteCode}}, std::move(allback));
}

QString BLAPIManager::reportUser(qint64 uid, Callback callback)
{
    return send(Id::ReportUser, {{"content", uid}}, std::move(callback));
}
