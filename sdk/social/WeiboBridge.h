#pragma once
// The Weibo bridge as the Weibo proxy uses it: registration, whether the
// Weibo app is there, the authorisation and share requests, the return URL
// that carries their answers, and the user profile.
//
// Requests are answered as by the real bridge: a return URL (scheme
// "wb" + the app key) reaches the application's URL entry, which hands it
// back through handleOpenURL; only then does the delegate hear the
// response. Main thread only.
#include "sdk/social/WeiboTypes.h"

#include <QUrl>

#include <functional>

namespace sdk::social {

class WeiboDelegate {
public:
    virtual ~WeiboDelegate() = default;
    virtual void didReceiveWeiboRequest() {}
    virtual void didReceiveWeiboResponse(const WeiboResponse& response) = 0;
};

class WeiboBridge {
public:
    using ProfileHandler = std::function<void(const WeiboUserProfile& profile, bool succeeded)>;

    virtual ~WeiboBridge() = default;

    virtual bool registerApp(const QString& appKey) = 0;
    virtual void enableDebugMode(bool enabled) = 0;
    virtual bool isWeiboAppInstalled() const = 0;
    virtual bool sendAuthorizeRequest(const WeiboAuthorizeRequest& request) = 0;
    virtual bool sendShareRequest(const WeiboShareRequest& request) = 0;
    // Claims a return URL of this bridge and tells the delegate its
    // response; false for any other URL (the delegate hears nothing).
    virtual bool handleOpenURL(const QUrl& url, WeiboDelegate* delegate) = 0;
    // The profile of the user for the token; answered later on the main
    // thread, exactly once.
    virtual void requestUserProfile(const QString& userID, const QString& accessToken, ProfileHandler handler) = 0;
};

} // namespace sdk::social
