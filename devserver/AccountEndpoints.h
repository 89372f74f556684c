#pragma once
// Sign-in and sign-out: SMS code, phone login, Weibo login, logout.
#include "devserver/EndpointGroup.h"

namespace devserver {

class AccountEndpoints : public EndpointGroup {
public:
    using EndpointGroup::EndpointGroup;
    void registerRoutes() override;

    static bool isMobileNumber(const QString& text);

private:
    static qint64 minutesOf(qint64 waitMs);
    ApiReply sendValidateCode(ApiRequest& request);
    ApiReply cellPhoneLogin(ApiRequest& request);
    ApiReply microblogLogin(ApiRequest& request);
    ApiReply logout(ApiRequest& request);

    // The login answer: a new session in the "x-auth-token" header and the
    // user's own record with the real-time signature.
    ApiReply signedIn(qint64 uid);
};

} // namespace devserver
