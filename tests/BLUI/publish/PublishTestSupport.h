#pragma once
// What the onboarding and publishing pages' tests share: a phone window
// with a navigation stack, a scripted loopback API server, a recording HUD
// and a signed-in listener.
#include "BLBusiness/API/BLAPIFilter.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLHttpRequestManager.h"
#include "BLCore/BLHttpSettings.h"

#include "support/LoopbackHttpServer.h"
#include "support/RecordingHud.h"
#include "support/ScreenHarness.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace publishtest {

using namespace std::chrono_literals;

inline const QString kScreens[] = {QStringLiteral("320x480@2"), QStringLiteral("320x568@2"),
                                   QStringLiteral("375x667@2"), QStringLiteral("414x736@3")};

class PageTest : public ::testing::Test {
protected:
    using Handler = std::function<bltest::CannedReply(const bltest::RecordedRequest&)>;

    PageTest()
    {
        BLAPIFilter::instance().cleanupAPILimitedData();
        BLHttpSettings::setApiRoot(server.apiRoot());
        server.setHandler([this](const bltest::RecordedRequest& request) { return answer(request); });
        BLUser user;
        user.setUid(9);
        user.setName(QStringLiteral("晚风"));
        user.setIntroduction(QStringLiteral("夜里的电台"));
        BLUserInfo::saveUser(user);
    }
    ~PageTest() override
    {
        harness.reset();
        bltest::processEvents();
        BLHttpSettings::setApiRoot(QString());
        BLUserInfo::removeUser();
    }

    template <class Screen>
    Screen* show(const QString& screen = QStringLiteral("375x667@2"))
    {
        harness.reset(); // its clock goes before the next one comes
        harness = std::make_unique<bltest::ScreenHarness>(screen);
        return harness->show<Screen>();
    }
    void settle(std::chrono::milliseconds by = 1s) { harness->settle(by); }
    // Until every request has had its answer and its handling has run.
    void waitForAnswers()
    {
        bltest::processEvents(); // requests started on the next turn
        bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
        bltest::processEvents();
        if (harness)
            settle();
    }
    QList<bltest::RecordedRequest> requestsTo(const QString& path) const
    {
        QList<bltest::RecordedRequest> found;
        for (const auto& request : server.requests())
            if (request.path == QStringLiteral("/api/v2") + path)
                found << request;
        return found;
    }
    // A busy indicator still on screen (the page's own went with its view).
    bool progressOnScreen() const
    {
        for (auto* shown : harness->window().findChildren<platform::ProgressHud*>()) {
            if (shown->mode() == platform::Hud::Mode::Indeterminate && !shown->isHiding() && !shown->hasFinished())
                return true;
        }
        return false;
    }
    platform::ViewController* top() const { return harness->navigationController()->topViewController(); }

    bltest::RecordingHud hud;
    bltest::LoopbackHttpServer server;
    Handler answer = [](const bltest::RecordedRequest&) { return bltest::CannedReply::envelope(200); };
    std::unique_ptr<bltest::ScreenHarness> harness;
};

} // namespace publishtest
