#pragma once
// What the Weibo bridge carries: the message of a share, the authorisation
// and share requests, the response that comes back through the return URL,
// and the user profile. Plain values.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

namespace sdk::social {

struct WeiboMessage {
    QString text;
    QByteArray imageData; // empty: no image part
};

struct WeiboAuthorizeRequest {
    QString redirectURI;
    QString scope;
    QVariantMap userInfo;
    bool shouldShowWebViewForAuthIfCannotSSO = true;
    bool shouldOpenWeiboAppInstallPageIfNotInstalled = true;
};

struct WeiboShareRequest {
    WeiboMessage message;
    WeiboAuthorizeRequest authRequest;
    QString accessToken; // empty: none
    QVariantMap userInfo;
};

struct WeiboResponse {
    enum class Kind { Authorize, Share, Other };
    Kind kind = Kind::Other;
    int statusCode = 0;
    // The authorisation's user id and token (for a share, those of the
    // authorisation that went with it); empty when the answer has none.
    QString userID;
    QString accessToken;
    QVariantMap requestUserInfo;
};

// Status codes of the bridge's responses.
enum WeiboStatusCode {
    WeiboStatusSuccess = 0,
    WeiboStatusUserCancel = -1,
    WeiboStatusSentFail = -2,
    WeiboStatusAuthDeny = -3,
    WeiboStatusUserCancelInstall = -4,
    WeiboStatusPayFail = -5,
    WeiboStatusShareInSDKFailed = -8,
    WeiboStatusUnsupport = -99,
    WeiboStatusUnknown = -100,
};

struct WeiboUserProfile {
    QString userID; // empty: the answer named no user
    QString screenName;
    QString avatarHDUrl;
    QString gender; // "m", "f" or empty
    QJsonObject originParaDict; // the profile as received
};

// Reads a profile answer of the service: {"weiboUid", "nickname",
// "avatarUrl", "gender"?}. A field that is missing or not a text reads as
// empty; a user id must be digits.
WeiboUserProfile weiboUserProfileFromJson(const QJsonObject& json);

} // namespace sdk::social
