// Cold start of the client to its first painted screen, and its resident
// memory then, against a bare Qt Widgets window of the same size started by
// the same program: each run is a fresh process (offscreen), which reports
// when the first paint of its window has happened.
//
//   startup_bench [--runs N]
//
// Modes: "bare" (a plain QWidget of the screen's size), "login" (the client
// signed out: the login stack), "tabs" (the client with a stored user: the
// tab bar; the real-time layer runs on its in-process fakes and the API
// root points at a closed loopback port, so nothing waits on a network).
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLMain/AppDelegate.h"
#include "BLUI/Shell/BLApplicationDelegate.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "realtime/BMSDKClient.h"
#include "sdk/audio/FakeAVContext.h"
#include "sdk/im/FakeIMClient.h"

#include "bench/support/Figures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// Reports the first paint of any widget of the window, then quits.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_done && event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->window() == m_window) {
                m_done = true;
                QTimer::singleShot(0, [] {
                    std::printf("painted %lld\n", residentKiB());
                    std::fflush(stdout);
                    QCoreApplication::quit();
                });
            }
        }
        return false;
    }

private:
    QWidget* m_window;
    bool m_done = false;
};

void useFakeRealtimeServices()
{
    auto client = std::make_shared<sdk::im::FakeIMClient>(std::make_shared<sdk::im::FakeIMService>());
    BMSDKClient::setDefaultFactories(BMSDKFactories{
        [client] { return client; },
        [](const sdk::audio::ContextConfig& config) { return std::make_shared<sdk::audio::FakeAVContext>(config); }});
}

int runChild(int argc, char** argv, const QString& mode)
{
    QApplication app(argc, argv);
    if (mode == QLatin1String("bare")) {
        QWidget window;
        window.setFixedSize(platform::mainScreenBounds().size().toSize());
        FirstPaint paint(&window);
        window.show();
        return app.exec();
    }
    useFakeRealtimeServices();
    if (mode == QLatin1String("tabs")) {
        BLUserInfo::saveAccessToken(QStringLiteral("bench-token"));
        BLUser user;
        user.setUid(1);
        user.setName(QStringLiteral("bench"));
        BLUserInfo::saveUser(user);
    }
    AppDelegate delegate;
    BLApplicationDelegate::setShared(&delegate);
    delegate.didFinishLaunchingWithOptions();
    FirstPaint paint(delegate.window());
    const int result = app.exec();
    BLApplicationDelegate::setShared(nullptr);
    return result;
}

struct Run {
    double ms = 0;
    qint64 kib = 0;
};

Run runOnce(const QString& program, const QString& mode)
{
    QTemporaryDir profile;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("BL_PROFILE_DIR"), profile.path());
    environment.insert(QStringLiteral("BL_API_ROOT"), QStringLiteral("http://127.0.0.1:9/api/"));
    child.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    child.start(program, {QStringLiteral("--child"), mode});
    Run run;
    if (!child.waitForStarted(10000))
        return run;
    // The client logs on the same output: the report is the line that
    // starts with "painted".
    while (run.kib == 0 && (child.state() != QProcess::NotRunning || child.canReadLine())) {
        if (!child.canReadLine()) {
            child.waitForReadyRead(100);
            continue;
        }
        const QByteArray line = child.readLine().trimmed();
        if (line.startsWith("painted ")) {
            run.ms = double(clock.nsecsElapsed()) / 1e6;
            run.kib = line.mid(8).toLongLong();
        }
    }
    child.waitForFinished(10000);
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--child")
            return runChild(argc, argv, QString::fromLatin1(argv[i + 1]));
    }
    QCoreApplication app(argc, argv);
    const int runs = blbench::intOption(app.arguments(), QStringLiteral("--runs"), 7);
    const QStringList modes{QStringLiteral("bare"), QStringLiteral("login"), QStringLiteral("tabs")};
    QHash<QString, std::pair<double, double>> medians;
    for (const QString& mode : modes) {
        std::vector<double> times;
        std::vector<double> memory;
        for (int i = 0; i < runs; ++i) {
            const Run run = runOnce(QCoreApplication::applicationFilePath(), mode);
            times.push_back(run.ms);
            memory.push_back(double(run.kib) / 1024);
        }
        std::sort(times.begin(), times.end());
        std::sort(memory.begin(), memory.end());
        medians[mode] = {blbench::percentile(times, 50), blbench::percentile(memory, 50)};
        std::printf("%-6s first paint %7.1f ms (p90 %7.1f)  resident %6.1f MiB\n", qPrintable(mode),
                    medians[mode].first, blbench::percentile(times, 90), medians[mode].second);
    }
    const auto bare = medians.value(QStringLiteral("bare"));
    for (const QString& mode : {QStringLiteral("login"), QStringLiteral("tabs")}) {
        const auto figures = medians.value(mode);
        std::printf("%-6s / bare: time %.2fx (goal <= 1.5x), memory %.2fx (goal <= 2x)\n", qPrintable(mode),
                    bare.first > 0 ? figures.first / bare.first : 0.0, bare.second > 0 ? figures.second / bare.second : 0.0);
    }
    return 0;
}
