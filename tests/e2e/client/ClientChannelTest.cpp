// The real client driven through its automation channel.
#include "e2e/support/ClientProcess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using e2etest::ClientOptions;
using e2etest::ClientProcess;

namespace {

// No service runs here: a loopback address nobody answers keeps every
// request of the client on this machine.
ClientOptions offline()
{
    ClientOptions options;
    // Port 1 on loopback: every request stays on this machine and gets no answer.
    options.apiRoot = QStringLiteral("http://127.0.0.1:1/api/");
    return options;
}

} // namespace

TEST(ClientChannel, ReadsAndGrabsTheScreenShownThenQuits)
{
    ClientProcess client;
    // start() is used where the channel must work; the later tests use launch(), since their
    // clients end during startup.
    ASSERT_TRUE(client.start(offline())) << client.transcript();

    const QJsonObject top = client.call(QStringLiteral("top"));
    ASSERT_TRUE(top.value("ok").toBool()) << client.transcript();
    EXPECT_FALSE(top.value("screen").toString().isEmpty());
    EXPECT_FALSE(top.value("root").toString().isEmpty());

    const QJsonObject bar = client.call(QStringLiteral("get"), {{"name", "statusBar"}});
    EXPECT_TRUE(bar.value("ok").toBool());
    EXPECT_TRUE(bar.value("visible").toBool());
    // Index 2 of rect is the width in points.
    EXPECT_EQ(bar.value("rect").toArray().at(2).toInt(), 375) << "the default screen is 375 points wide";
    const QJsonObject missing = client.call(QStringLiteral("get"), {{"name", "noSuchWidget"}});
    EXPECT_FALSE(missing.value("ok").toBool());

    const QJsonObject grabbed = client.call(QStringLiteral("grab"), {{"path", "screen.png"}});
    ASSERT_TRUE(grabbed.value("ok").toBool()) << grabbed.value("error").toString().toStdString();
    // The grab path is relative and lands in the client's profile folder.
    const QImage picture(QDir(client.profileDir()).filePath(QStringLiteral("screen.png")));
    EXPECT_EQ(picture.size(), QSize(375, 667));

    EXPECT_TRUE(client.call(QStringLiteral("quit")).value("ok").toBool());
    EXPECT_EQ(client.waitForExit(), 0) << client.transcript();
    // Quitting removes the automation socket file.
    EXPECT_FALSE(QFile::exists(client.socketPath())) << "the socket goes with the client";
}

TEST(ClientChannel, ASocketOutsideTheProfileEndsTheStartWithCode2)
{
    QTemporaryDir elsewhere;
    ClientOptions options = offline();
    // An automation socket outside the profile is refused with code 2, and the socket file is
    // never made.
    options.arguments = {QStringLiteral("--automation"), elsewhere.filePath(QStringLiteral("automation.sock"))};
    ClientProcess client;
    ASSERT_TRUE(client.launch(options));
    EXPECT_EQ(client.waitForExit(), 2) << client.transcript();
    EXPECT_TRUE(client.standardError().contains("not inside the profile folder")) << client.transcript();
    EXPECT_FALSE(QFile::exists(elsewhere.filePath(QStringLiteral("automation.sock"))));
}

// A screen the client cannot draw for ends the start with a clear error;
// a bare size of the README starts at that size.
TEST(ClientChannel, AnUnsupportedScreenEndsTheStartWithCode2AndABareSizeIsUsed)
{
    ClientOptions wrong = offline();
    // This size is refused with code 2 and a message naming BL_SCREEN.
    wrong.screen = QStringLiteral("1024x768");
    ClientProcess refused;
    ASSERT_TRUE(refused.launch(wrong));
    EXPECT_EQ(refused.waitForExit(), 2) << refused.transcript();
    EXPECT_TRUE(refused.standardError().contains("BL_SCREEN=1024x768 is not a supported screen")) << refused.transcript();

    ClientOptions bare = offline();
    // A size without a scale is accepted; the status bar is 320 wide and the grab is 320 by 480.
    bare.screen = QStringLiteral("320x480");
    ClientProcess client;
    ASSERT_TRUE(client.start(bare)) << client.transcript();
    const QJsonObject bar = client.call(QStringLiteral("get"), {{"name", "statusBar"}});
    EXPECT_EQ(bar.value("rect").toArray().at(2).toInt(), 320) << client.transcript();
    const QJsonObject grabbed = client.call(QStringLiteral("grab"), {{"path", "screen.png"}});
    ASSERT_TRUE(grabbed.value("ok").toBool());
    EXPECT_EQ(QImage(QDir(client.profileDir()).filePath(QStringLiteral("screen.png"))).size(), QSize(320, 480));
    EXPECT_TRUE(client.call(QStringLiteral("quit")).value("ok").toBool());
    EXPECT_EQ(client.waitForExit(), 0) << client.transcript();
}
