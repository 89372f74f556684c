// The wall time of the end-to-end tour on two cores: the tour's test
// program run once under taskset (cores 2 and 3 unless --cores says
// otherwise; cores 0 and 1 are often kept for other measurements), beside
// nothing else of this program. Goal: under 5 minutes.
// Usage: e2e_tour_wall_bench [--cores LIST]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--cores"));
    const QString cores = at > 0 && at + 1 < arguments.size() ? arguments[at + 1] : QStringLiteral("2,3");
    const QString program = QStringLiteral(TOUR_TEST_PATH);

    QProcess tour;
    tour.setWorkingDirectory(QFileInfo(program).absolutePath());
    tour.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer wall;
    wall.start();
    tour.start(QStringLiteral("taskset"), {QStringLiteral("-c"), cores, program, QStringLiteral("--gtest_brief=1")});
    if (!tour.waitForFinished(15 * 60 * 1000))
        return std::fprintf(stderr, "the tour did not end within 15 minutes\n"), 1;
    const double seconds = double(wall.elapsed()) / 1000;
    // What the tour said is shown only when a road failed: that is what to read then.
    if (tour.exitCode() != 0)
        std::fprintf(stderr, "%s\n", tour.readAll().constData());
    std::printf("end-to-end tour on cores %s: %.1f s wall (goal < 300 s), exit code %d\n", qPrintable(cores), seconds,
                tour.exitCode());
    return tour.exitCode() == 0 ? 0 : 1;
}
