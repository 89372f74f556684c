#pragma once
// An application delegate launched in-process: the real-time layer runs on
// the in-process fakes (one messaging service for the binary, since the
// process has one shared client), the API answers from a loopback server
// that records what it was sent.
#include "BLMain/AppDelegate.h"

#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLHttpSettings.h"
#include "support/LoopbackHttpServer.h"
#include "sdk/im/FakeIMClient.h"

#include <gtest/gtest.h>

#include <memory>

namespace apptest {

constexpr qint64 kUid = 7001;
inline const QString kToken = QStringLiteral("token-7001-secret");
inline const QString kSignature = QStringLiteral("signature-7001-secret");

// The messaging client every test of the binary shares.
sdk::im::FakeIMClient& imClient();

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A stored user (and token) as a login leaves them.
    static void storeSignedInUser(const QString& name = QStringLiteral("主播"));
    void launch(const QVariantMap& options = {});
    // Lets the sign-in answer and queued work run.
    void settle();

    // Requests whose path ends with the API path, e.g. "/user/logout".
    QList<bltest::RecordedRequest> requestsTo(const QString& apiPath) const;
    QString rootClassName() const;
    // Texts of the toasts and labels shown over the window.
    QStringList windowTexts() const;

    bltest::LoopbackHttpServer server;
    QByteArray configBody = QByteArrayLiteral(R"({"picturePath":"http://127.0.0.1/pictures/"})");
    std::unique_ptr<AppDelegate> app;
};

} // namespace apptest
