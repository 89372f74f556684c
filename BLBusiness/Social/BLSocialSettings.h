#pragma once
// The settings of the social services and of sharing: the services' app
// ids and keys, the Weibo secret and redirect address, the service's web
// address for room pages and the default share picture. Each is read from
// the environment when it holds a well-formed value, else the development
// value is used (a malformed value is reported once in the log):
//
//   BL_WEIBO_APP_KEY         10 digits
//   BL_WEIBO_APP_SECRET      32 lower-case hex digits
//   BL_WEIBO_REDIRECT_URL    an https address
//   BL_WECHAT_APP_ID         "wx" and 16 lower-case hex digits
//   BL_WECHAT_APP_SECRET     32 lower-case hex digits; empty by default
//   BL_WECHAT_API_ROOT       the WeChat login web API: an https address (http
//                            on loopback) ending in "/sns"
//   BL_QQ_APP_ID             10 digits
//   BL_SHARE_WEB_ROOT        an https address (http on loopback), no "/" at the end
//   BL_SHARE_DEFAULT_PICTURE an http or https address; by default the
//                            picture "/pic/share_default.png" of the API root's host
#include <QString>

class BLSocialSettings {
public:
    static QString weiboAppKey();
    static QString weiboAppSecret();
    static QString weiboRedirectUrl();
    static QString wechatAppId();
    static QString wechatAppSecret();
    static QString wechatApiRoot();
    static QString qqAppId();
    static QString webRoot();
    static QString defaultSharePicture();
};
