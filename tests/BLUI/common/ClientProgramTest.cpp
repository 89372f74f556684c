/*
 * Starts the built client program as a separate process on Qt's offscreen platform, with a
 * temporary profile directory and an argument to quit after 200 ms, and expects a normal exit with
 * code 0. The test is skipped when no executable is found under the build directory.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ClientProgram, StartsOffscreenWithAProfileAndQuitsByItself)
{
    const QString program = QDir(bltest::binaryDir()).filePath(QStringLiteral("BLMain/bemolive"));
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "the client program is not built";
    QTemporaryDir profile;
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Removing any inherited BL_PROFILE_DIR keeps the run independent of the caller's environment,
    // so the temporary profile is the one given.
    environment.remove(QStringLiteral("BL_PROFILE_DIR"));
    client.setProcessEnvironment(environment);
    client.start(program, {QStringLiteral("--profile"), profile.path(), QStringLiteral("--quit-after-ms"),
                           QStringLiteral("200")});
    ASSERT_TRUE(client.waitForStarted(10000));
    // A client still running after 30 seconds fails here.
    ASSERT_TRUE(client.waitForFinished(30000)) << "the client did not quit";
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    // Standard error is printed with the failure when the exit code is not 0.
    EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
}
