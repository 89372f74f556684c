#pragma once
// A social registry over the in-process stand-ins, configured, whose
// return URLs come back through the application's URL entry as in the
// client; and recorders of login and share answers.
#include "BLBusiness/Social/BLSocialManager.h"
#include "platform/UrlEntry.h"
#include "sdk/social/FakeQQBridge.h"
#include "sdk/social/FakeWechatBridge.h"
#include "sdk/social/FakeWeiboBridge.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace socialtest {

class SocialTest : public ::testing::Test {
protected:
    SocialTest()
    {
        platform::UrlEntry::shared().setHandler([this](const QUrl& url) { return manager.handleOpenURL(url); });
        manager.registerAllSocialConfigurations();
    }
    ~SocialTest() override { platform::UrlEntry::shared().setHandler({}); }

    sdk::social::SocialBridges bridges = sdk::social::makeFakeSocialBridges();
    BLSocialManager manager{bridges};
};

struct ShareAnswers {
    QList<BLSocialResult> results;
    QList<QVariant> values;

    BLSocialManager::ShareCompletion block()
    {
        return [this](const QVariant& value, const BLSocialResult& result) {
            values << value;
            results << result;
        };
    }
    bool waitForOne() { return bltest::waitUntil([this] { return !results.isEmpty(); }); }
};

struct LoginAnswers {
    QList<std::optional<BLSocialUser>> users;
    QList<BLSocialResult> results;

    BLSocialManager::AuthCompletion block()
    {
        return [this](std::optional<BLSocialUser> user, const BLSocialResult& result) {
            users << user;
            results << result;
        };
    }
    bool waitForOne() { return bltest::waitUntil([this] { return !results.isEmpty(); }); }
};

} // namespace socialtest
