// bmrelay's command line as a user meets it: bad options and a server that
// is not there each end with an exit code and, last, one line saying why.
#include "support/TestSupport.h"

#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

// exitCode stays -1 when bmrelay times out or does not exit normally, and lastErrorLine stays
// empty when it wrote nothing to stderr, so either way the case's expectations fail.
struct RelayRun {
    int exitCode = -1;
    QString lastErrorLine;
};

RelayRun runRelay(const QStringList& arguments)
{
    QProcess process;
    process.start(bltest::binaryDir() + QStringLiteral("/tools/bmrelay/bmrelay"), arguments);
    RelayRun run;
    // Thirty seconds is the limit; a hung bmrelay is stopped and the default run is returned.
    if (!process.waitForFinished(30000)) {
        bltest::stopProcess(process);
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // SkipEmptyParts drops the empty piece after the final newline, so last() is the last line of
    // text.
    const QStringList lines = QString::fromUtf8(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    run.lastErrorLine = lines.isEmpty() ? QString() : lines.last();
    return run;
}

// A loopback address where nothing listens.
QString closedUrl()
{
    // Port 0 lets the system pick a free port; the listener closes when probe is destroyed on
    // return.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("rtmp://127.0.0.1:%1/live/none").arg(probe.serverPort());
}

struct Case {
    const char* name;
    QStringList options;
    int exitCode;
    const char* lastLine;
};

class BmrelayCommandTest : public ::testing::TestWithParam<Case> {};

TEST_P(BmrelayCommandTest, EndsWithItsCodeAndOneLineSayingWhy)
{
    const QString url = closedUrl();
    // Every case runs against the same closed URL for one second; its own options are appended
    // after these.
    QStringList arguments{QStringLiteral("--url"), url, QStringLiteral("--seconds"), QStringLiteral("1")};
    arguments += GetParam().options;
    const RelayRun run = runRelay(arguments);
    EXPECT_EQ(run.exitCode, GetParam().exitCode);
    // The port differs per run, so %url in the expected line is replaced with this run's URL.
    const QString expected = QString::fromUtf8(GetParam().lastLine).replace(QStringLiteral("%url"), url);
    EXPECT_EQ(run.lastErrorLine, expected);
}

// The name lambda turns each Case's name into the test's suffix, so a failure is reported as
// .../CountNegative rather than by index.
INSTANTIATE_TEST_SUITE_P(
    Cases, BmrelayCommandTest,
    ::testing::Values(
        Case{"CountNotANumber", {"--reconnect-count", "abc"}, 2,
             "bmrelay: --reconnect-count needs a whole number of attempts, 0 or more"},
        Case{"CountNegative", {"--reconnect-count", "-1"}, 2,
             "bmrelay: --reconnect-count needs a whole number of attempts, 0 or more"},
        Case{"IntervalNotANumber", {"--reconnect-interval-ms", "soon"}, 2,
             "bmrelay: --reconnect-interval-ms needs a whole number of milliseconds, 0 or more"},
        Case{"NothingListening", {"--reconnect-count", "1", "--reconnect-interval-ms", "10"}, 203,
             "bmrelay: could not publish to %url: no connection (error 203)"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
