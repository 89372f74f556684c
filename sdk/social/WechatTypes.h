#pragma once
// What the WeChat bridge carries: the media message of a share, the share,
// authorisation and payment requests, and the response that comes back
// through the return URL. Plain values.
#include <QByteArray>
#include <QString>

#include <optional>

namespace sdk::social {

struct WechatMediaMessage {
    // The part the message carries besides its title and thumbnail.
    enum class Kind { None, Image, Music, Video, WebPage };
    QString title;
    QString description;
    QByteArray thumbData;
    Kind kind = Kind::None;
    QByteArray imageData; // Image
    QString url;          // Music: music address; Video: video address; WebPage: page address
    QString dataUrl;      // Music: music data address; Video: low-band address
};

// Scenes of a share.
enum WechatScene { WechatSceneSession = 0, WechatSceneTimeline = 1, WechatSceneFavorite = 2 };

struct WechatShareRequest {
    QString text;
    bool bText = false;
    std::optional<WechatMediaMessage> message;
    int scene = WechatSceneSession;
};

struct WechatAuthRequest {
    QString scope;
    QString state;
};

struct WechatPayRequest {
    QString openID;
    QString partnerId;
    QString prepayId;
    QString nonceStr;
    quint32 timeStamp = 0;
    QString package;
    QString sign;
};

// Error codes of the bridge's responses.
enum WechatErrorCode {
    WechatSuccess = 0,
    WechatErrCodeCommon = -1,
    WechatErrCodeUserCancel = -2,
    WechatErrCodeSentFail = -3,
    WechatErrCodeAuthDeny = -4,
    WechatErrCodeUnsupport = -5,
};

struct WechatResponse {
    enum class Kind { Share, Auth, Pay };
    Kind kind = Kind::Share;
    int errCode = 0;
    QString code; // Auth: the authorisation code; empty when none
};

} // namespace sdk::social
