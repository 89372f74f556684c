#pragma once
// The Weibo bridge in-process, for tests: LocalWeiboBridge without the
// service and without the file. Tokens are made up here; a profile answers
// the identity its token was made for (or the answer's scripted profile).
// Return URLs go where the test points the channel's sink (by default the
// application's URL entry).
#include "sdk/social/LocalWeiboBridge.h"

namespace sdk::social {

class FakeWeiboBridge : public LocalWeiboBridge {
public:
    FakeWeiboBridge();

protected:
    void obtainToken(const Answer& answer, TokenHandler handler) override;
    void fetchProfile(const QString& accessToken, std::function<void(std::optional<QJsonObject>)> handler) override;
};

} // namespace sdk::social
