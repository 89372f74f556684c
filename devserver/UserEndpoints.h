#pragma once
// Profiles, the host list, invite codes, reports and the push client id.
#include "devserver/EndpointGroup.h"
#include "devserver/LatestPictureUploads.h"

namespace devserver {

class UserEndpoints : public EndpointGroup {
public:
    static constexpr int kMaxNickname = 15;
    static constexpr int kMaxIntroduction = 100;
    // Invite codes are short: a user gets this many failed checks an hour.
    static constexpr int kMaxInviteTriesPerHour = 10;
    static constexpr qint64 kInviteWindowMs = 3600 * 1000;

    using EndpointGroup::EndpointGroup;
    void registerRoutes() override;

private:
    ApiReply queryUserInfo(ApiRequest& request);
    ApiReply setUserInfo(ApiRequest& request);
    ApiReply bindGt(ApiRequest& request);
    ApiReply queryInviteCodes(ApiRequest& request);
    ApiReply checkInviteCode(ApiRequest& request);
    void useInviteCode(const QString& code, qint64 uid);
    ApiReply report(ApiRequest& request);
    ApiReply queryAnchors(ApiRequest& request);

    // Each user's avatar: the latest upload that decodes.
    LatestPictureUploads m_avatars{ctx.pictures, ctx.files, FileStore::Avatar};
};

} // namespace devserver
