#pragma once
// The share messages: a base with per-service options, a text message and
// the media messages (image, audio, video, web page). Plain records whose
// fields callers set directly; each kind turns itself into the form of
// each service's bridge (Weibo, WeChat, QQ), which the proxies send.
//
//     BLSocialMessage          userInfo
//     ├── BLSocialTextMessage  text
//     └── BLSocialMediaMessage messageId, title, desc, thumbImage, imageURL
//         ├── BLSocialImageMessage  imageData
//         ├── BLSocialAudioMessage  audioUrl, audioDataUrl
//         ├── BLSocialVideoMessage  videoUrl, videoDataUrl
//         └── BLSocialPageMessage   webPageUrl
//
// Messages are shared (std::shared_ptr): the share sheet's tap completes
// one and the proxy keeps it until its answer. Main thread only.
#include "sdk/social/QQTypes.h"
#include "sdk/social/WechatTypes.h"
#include "sdk/social/WeiboTypes.h"

#include <QString>
#include <QVariantMap>

#include <optional>

class BLSocialMessage {
public:
    virtual ~BLSocialMessage() = default;

    // Per-service options ("wechat_scene_type_key", "tencent_qq_scene_type_key").
    QVariantMap userInfo;

    // For logs.
    virtual QString description() const;

    // The message in each service's form; none where the service has no
    // form for this kind.
    virtual sdk::social::WeiboMessage weiboMessage() const { return {}; }
    virtual std::optional<sdk::social::WechatMediaMessage> wechatMessage() const { return std::nullopt; }
    virtual std::optional<sdk::social::QQContent> qqMessage() const { return std::nullopt; }
};
