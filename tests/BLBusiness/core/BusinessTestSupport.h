/*
 * Each fixture gets a signed-out session, its own loopback server as the API root and reset
 * timeouts. On teardown it checks that no request is still running. SetUp and TearDown both call
 * resetSession, so a session left by one test cannot reach the next. ApiAnswers counts the results
 * a callback gets and keeps the last one.
 */
#pragma once
// A clean session, filter and API root for each test of the API layer.
#include <gtest/gtest.h>

#include "BLBusiness/API/BLAPIFilter.h"
#include "BLBusiness/API/BLAPIResult.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLHttpRequestManager.h"
#include "BLCore/BLHttpSettings.h"
#include "BLCore/BLUserDefaultsUtil.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

namespace bltest {

struct ApiAnswers {
    int count = 0;
    BLAPIResult last;
    // The callback captures this, so the ApiAnswers must outlive every call of the block it hands
    // out.
    std::function<void(const BLAPIResult&)> block()
    {
        return [this](const BLAPIResult& result) {
            ++count;
            last = result;
        };
    }
};

// Clears the saved token, the saved user and the filter's API-limited data.
inline void resetSession()
{
    BLUserInfo::saveAccessToken(QString());
    BLUserInfo::removeUser();
    BLAPIFilter::instance().cleanupAPILimitedData();
}

class ApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetSession();
        // The server member is built before SetUp runs, so its root is already known here.
        BLHttpSettings::setApiRoot(server.apiRoot());
        BLHttpSettings::resetTimeouts();
    }
    void TearDown() override
    {
        // Pending events run first, so replies already received can finish before the
        // running-request count must be zero.
        processEvents();
        EXPECT_EQ(BLHttpRequestManager::instance().runningRequestCount(), 0);
        // The root is cleared because the server is destroyed with the fixture.
        BLHttpSettings::setApiRoot(QString());
        resetSession();
    }

    // Stores the token, then a user that has only the uid set.
    static void signIn(qint64 uid, const QString& token)
    {
        BLUserInfo::saveAccessToken(token);
        BLUser user;
        user.setUid(uid);
        BLUserInfo::saveUser(user);
    }

    LoopbackHttpServer server;
};

} // namespace bltest
