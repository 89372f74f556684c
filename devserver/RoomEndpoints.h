#pragma once
// A live's life: creation, start, viewers, likes, updates, look-up, end,
// cancellation and deletion, and a user's list of lives.
#include "devserver/EndpointGroup.h"
#include "devserver/LatestPictureUploads.h"

#include <optional>

namespace devserver {

class RoomEndpoints : public EndpointGroup {
public:
    static constexpr int kMaxTitle = 30;
    static constexpr int kMaxIntroduce = 1000;
    static constexpr double kMaxPrice = 100000;
    // How far from whole cents a price may be sent (decimal text in binary).
    static constexpr double kCentTolerance = 1e-6;
    // A planned start may lie this far in the past (clocks differ a little).
    static constexpr qint64 kStartTolerance = 10LL * 60 * 1000;
    static constexpr qint64 kMaxPlanAhead = 366LL * 24 * 3600 * 1000;
    // Nobody taps faster than this: a like total above what every member
    // tapping at this rate since the start (plus a minute) could reach is
    // refused.
    static constexpr qint64 kMaxLikesPerMemberSecond = 20;
    static constexpr qint64 kLikeSlackSeconds = 60;

    using EndpointGroup::EndpointGroup;
    void registerRoutes() override;

private:
    ApiReply create(ApiRequest& request);
    ApiReply start(ApiRequest& request);
    ApiReply countWatcher(ApiRequest& request);
    ApiReply remove(ApiRequest& request);
    ApiReply update(ApiRequest& request);
    ApiReply queryById(ApiRequest& request);
    ApiReply end(ApiRequest& request);
    ApiReply audienceEnd(ApiRequest& request);
    ApiReply countLikes(ApiRequest& request);
    ApiReply liveList(ApiRequest& request);
    void checkLiveLikes(const QVariantMap& room, qint64 user, qint64 likes);
    void checkReplayLikes(const QVariantMap& room, qint64 user, qint64 likes);

    // The request's cover, its header checked, before anything is stored;
    // none when the request has none.
    static std::optional<QByteArray> coverOf(const ApiRequest& request);
    // answer's answer once the cover is decoded off the service's thread;
    // the cover is then stored as the room's if the uploader still hosts it
    // and no newer cover of the room was stored meanwhile.
    ApiReply storeCover(const QByteArray& cover, qint64 uid, qint64 roomId, const std::function<ApiReply()>& answer);
    QJsonObject roomJson(qint64 roomId, qint64 viewer);

    // Each room's cover: the latest upload that decodes.
    LatestPictureUploads m_covers{ctx.pictures, ctx.files, FileStore::Cover};
};

} // namespace devserver
