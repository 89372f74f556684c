#pragma once
// Shared pieces of the HTTP layer tests: a recorder of answers and a
// fixture that starts from a clean session and default settings.
#include <gtest/gtest.h>

#include <memory>

#include "BLCore/BLHttpAccessToken.h"
#include "BLCore/BLHttpRequestManager.h"
#include "BLCore/BLHttpSettings.h"
#include "support/LoopbackHttpServer.h"
#include "platform/Dispatch.h"
#include "support/TestSupport.h"

namespace bltest {

struct Answers {
    int count = 0;
    BLHttpResponse last;
    bool allOnMainThread = true;

    BLHttpRequestManager::ResultBlock block()
    {
        return [this](const BLHttpResponse& response) {
            ++count;
            last = response;
            allOnMainThread = allOnMainThread && platform::dispatch::isMainThread();
        };
    }
};

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BLHttpAccessToken::saveAccessToken(QString());
        BLHttpSettings::setApiRoot(server.apiRoot());
        BLHttpSettings::resetTimeouts();
        BLHttpSettings::setMaxAnswerBytes(0);
        BLHttpSettings::setMaxAnswerBytesHeld(0);
    }
    void TearDown() override
    {
        // Whatever a test left running must not answer into the next one.
        processEvents();
        EXPECT_EQ(BLHttpRequestManager::instance().runningRequestCount(), 0);
        BLHttpSettings::setApiRoot(QString());
        BLHttpAccessToken::saveAccessToken(QString());
    }

    QString start(BLHttpMethod method, const QString& path, const BLHttpRequestData& data, Answers& answers,
                  BLHttpStartOptions options = {})
    {
        return BLHttpRequestManager::instance().startWithHttpMethod(method, path, data, answers.block(), options);
    }

    bool waitForAnswer(const Answers& answers, int count = 1)
    {
        return waitUntil([&] { return answers.count >= count; });
    }

    LoopbackHttpServer server;
};

} // namespace bltest
