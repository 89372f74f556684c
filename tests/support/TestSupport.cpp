/*
 * Helpers the tests share for waiting on real I/O and on child processes. waitUntil runs the Qt
 * event loop in short slices until a condition holds, and waitForExitCode uses it so that a
 * QProcess's state changes arrive through that loop. stopProcess moves from terminate to kill,
 * threadStacks attaches gdb to a child that stopped answering, and sourceDir and binaryDir let
 * environment variables override the folders fixed at build time.
 */
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

namespace bltest {

bool waitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        // The predicate is checked once more after the deadline, so a condition that became true
        // during the last slice still counts as success.
        if (timer.elapsed() > timeout.count())
            return predicate();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents does not run deferred deletes outside a nested loop, so they are sent
        // here; objects released with deleteLater really go away while the test waits.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

void processEvents()
{
    // Three passes, so that events posted by handlers during the first pass also get to run.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool stopProcess(QProcess& process, std::chrono::milliseconds timeout)
{
    if (process.state() == QProcess::NotRunning)
        return true;
    process.terminate();
    if (process.waitForFinished(int(timeout.count())))
        return true;
    process.kill();
    process.waitForFinished();
    return false;
}

std::optional<int> waitForExitCode(QProcess& process, std::chrono::milliseconds timeout)
{
    waitUntil([&] { return process.state() == QProcess::NotRunning; }, timeout);
    if (process.state() != QProcess::NotRunning || process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return process.exitCode();
}

QString threadStacks(qint64 pid)
{
    QProcess gdb;
    gdb.setProcessChannelMode(QProcess::MergedChannels);
    gdb.start(QStringLiteral("gdb"), {QStringLiteral("--batch"), QStringLiteral("--nx"), QStringLiteral("-p"),
                                      QString::number(pid), QStringLiteral("-ex"),
                                      QStringLiteral("thread apply all bt 30")});
    if (!gdb.waitForStarted())
        return QStringLiteral("(no thread stacks: gdb did not start)");
    if (!gdb.waitForFinished(60'000)) {
        gdb.kill();
        gdb.waitForFinished();
        return QStringLiteral("(no thread stacks: gdb took too long)");
    }
    return QString::fromUtf8(gdb.readAll());
}

QString sourceDir()
{
    return qEnvironmentVariable("BL_SOURCE_DIR", QStringLiteral(BL_TEST_SOURCE_DIR));
}

QString binaryDir()
{
    return qEnvironmentVariable("BL_BINARY_DIR", QStringLiteral(BL_TEST_BINARY_DIR));
}

} // namespace bltest
