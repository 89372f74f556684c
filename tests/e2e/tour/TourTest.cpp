// The whole system as a newcomer meets it, on real clients: one stand-in
// service, one nginx recording every stream and one PulseAudio server for
// the suite, and the roads below run in order on the same two clients. A,
// a new number, signs in, becomes a host and publishes; B, a demo listener,
// finds the live in the feed, meets A in the room, hears the tone A's
// microphone plays, likes, follows, buys gold and sends a gift, sees A's
// pictures, sees the end, replays the live with its pictures in step,
// finds the follow on both own pages, survives a SIGKILL, and hears A's
// second live; A logs out and its token is refused. Every screen met is
// grabbed (tour-screens/ under the build folder, with index.tsv), and the
// logs are searched for secrets at the end.
//
// A road assumes the ones before it passed: a failure early makes the
// later ones fail too; the first failure is the one to read. The roads act
// as a user does: they wait for a screen to stand before touching it
// (pickers, sheets and pushed screens slide in) and tap a card again when
// the first tap only stopped a gliding list.
#include "ScreenIndex.h"
#include "SecretScan.h"

#include "e2e/support/ClientActions.h"
#include "e2e/support/ClientProcess.h"
#include "e2e/support/RoomWorld.h"
#include "e2e/support/ToneCheck.h"
#include "realtime/rtmp/NginxRtmpServer.h"

#include "support/AudioProbe.h"
#include "support/PulseServer.h"
#include "support/TestSupport.h"
#include "support/ToneFrequency.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTime>
#include <QUrl>

#include <gtest/gtest.h>

#include <signal.h>

using namespace e2etest;
using namespace std::chrono_literals;

namespace {

[[maybe_unused]] ::testing::Environment* const g_pulse = ::testing::AddGlobalTestEnvironment(new bltest::PulseServer);

constexpr int kWaitMs = 20000;
constexpr int kToneHz = 1000;
constexpr double kToneToleranceHz = 20;
const QString kNewcomerMobile = QStringLiteral("13912345678");
const QString kNewcomerName = QStringLiteral("新来的播主");
const QString kFirstTitle = QStringLiteral("第一次直播");
const QString kSecondTitle = QStringLiteral("现在就开播");
// The coffee, the third gift on sale: the grid fills column by column.
constexpr int kCoffeeSlot = 4;
constexpr qint64 kCoffeePrice = 10;
const QString kCoffee = QStringLiteral("咖啡");

QJsonObject textIs(const QString& name, const QString& text)
{
    return {{"text", QJsonObject{{"name", name}, {"equals", text}}}};
}

QJsonObject textHas(const QString& name, const QString& text)
{
    return {{"text", QJsonObject{{"name", name}, {"contains", text}}}};
}

// What the roads hand on to the ones after them.
struct TourState {
    NginxRtmpServer nginx;
    RoomWorld world;
    ScreenIndex shots{QStringLiteral("tour-screens")};
    QTemporaryDir folder;
    std::unique_ptr<ClientProcess> a;
    std::unique_ptr<ClientProcess> b;
    QString startError;
    QList<qint64> clientPids;
    QList<QByteArray> tokens;
    QStringList transcripts;

    Account aAccount;
    Account bAccount;
    int aZoneOffset = 0; // A's time zone, minutes ahead of UTC
    qint64 firstRoom = 0;
    qint64 onAirMs = 0;
    qint64 endedMs = 0;

    QString aProfile() const { return folder.filePath(QStringLiteral("A")); }
    QString bProfile() const { return folder.filePath(QStringLiteral("B")); }
    QString bWav(int run) const { return folder.filePath(QStringLiteral("B-%1.wav").arg(run)); }
};

class Tour : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s = std::make_unique<TourState>();
        s->startError = start();
    }
    static void TearDownTestSuite()
    {
        s->a.reset();
        s->b.reset();
        s.reset();
    }

    void SetUp() override
    {
        if (!s->startError.isEmpty())
            GTEST_SKIP() << s->startError.toStdString();
        ASSERT_EQ(world().api().post(QStringLiteral("/dev/limits/reset"), {}).http, 200);
    }
    // A failed road leaves what the clients and the service printed so far
    // beside the screenshots: the first failure is read from them.
    void TearDown() override
    {
        if (!HasFailure() || !s)
            return;
        const QString road = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        const auto keep = [&](const QString& who, const QByteArray& text) {
            QFile file(QDir(s->shots.folder()).filePath(road + QLatin1Char('-') + who + QStringLiteral(".log")));
            if (file.open(QIODevice::WriteOnly))
                file.write(text);
        };
        if (s->a)
            keep(QStringLiteral("A"), a().standardError().toUtf8());
        if (s->b)
            keep(QStringLiteral("B"), b().standardError().toUtf8());
        keep(QStringLiteral("service"), QByteArray::fromStdString(world().serviceLog()));
    }

    static QString start()
    {
        if (!NginxRtmpServer::missingReason().isEmpty())
            return NginxRtmpServer::missingReason();
        if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
            return QStringLiteral("ffmpeg is not installed");
        if (!bltest::PulseServer::available())
            return QStringLiteral("pulseaudio is not installed");
        const int rtmpPort = s->nginx.reservePort();
        if (rtmpPort <= 0 || !s->world.start(rtmpPort, {QStringLiteral("--record-dir"), s->nginx.recordFolder()}))
            return QStringLiteral("the service did not start: ") + QString::fromStdString(s->world.serviceLog());
        s->nginx.setService(s->world.baseUrl().toString(), QString::fromLatin1(devservertest::DevServerProcess::kRtmpSecret));
        if (!s->nginx.start())
            return QStringLiteral("nginx did not start: ") + s->nginx.errorLog();
        QDir().mkpath(s->aProfile());
        QDir().mkpath(s->bProfile());
        return {};
    }

    static RoomWorld& world() { return s->world; }
    static ClientProcess& a() { return *s->a; }
    static ClientProcess& b() { return *s->b; }

    // The tour's service; the rest as given.
    static ClientOptions options(const QString& profile, const QString& audioIn = QStringLiteral("silence"),
                                 const QString& audioOut = QStringLiteral("none"), const QString& screen = {})
    {
        ClientOptions options;
        options.apiRoot = world().apiRoot();
        options.profile = profile;
        options.audioIn = audioIn;
        options.audioOut = audioOut;
        options.screen = screen;
        return options;
    }
    static bool startClient(std::unique_ptr<ClientProcess>& client, const QString& name, const ClientOptions& options)
    {
        client = std::make_unique<ClientProcess>(name);
        const bool started = client->start(options);
        s->clientPids << client->pid();
        return started;
    }
    // Stops the client by its window's close box and keeps what it printed.
    static void quit(std::unique_ptr<ClientProcess>& client)
    {
        if (!client)
            return;
        client->call(QStringLiteral("quit"));
        EXPECT_EQ(client->waitForExit(), 0) << client->transcript();
        s->transcripts << client->standardError();
        client.reset();
    }

    static void shot(ClientProcess& client, const QString& role, const QString& step)
    {
        const ScreenIndex::Shot taken = s->shots.grab(client, role, step);
        EXPECT_FALSE(taken.path.isEmpty()) << "no picture of " << step.toStdString();
    }
    // Waits for the condition; on a time-out the failure says where the
    // client is.
    static bool until(ClientProcess& client, const QJsonObject& condition, int ms = kWaitMs)
    {
        if (client.waitFor(condition, ms))
            return true;
        ADD_FAILURE() << "waited for " << QJsonDocument(condition).toJson(QJsonDocument::Compact).toStdString()
                      << ", the client shows "
                      << QJsonDocument(client.call(QStringLiteral("top"))).toJson(QJsonDocument::Compact).toStdString();
        return false;
    }

    static QByteArray token(const QString& mobile)
    {
        const QByteArray token
            = world().api().login(mobile, QString::fromLatin1(RoomWorld::kSmsCode)).header("x-auth-token");
        s->tokens << token;
        return token;
    }
    static QJsonObject room(qint64 roomId)
    {
        return world()
            .api()
            .get(QStringLiteral("/room/queryById"), {{"roomId", QString::number(roomId)}},
                 token(RoomWorld::listenerMobile(3)))
            .object();
    }
    // The token the client keeps in its profile.
    static QByteArray storedToken(const QString& profile)
    {
        QFile file(QDir(profile).filePath(QStringLiteral("defaults.json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll())
            .object()
            .value(QStringLiteral("kKeyForUserInfoAccessToken"))
            .toString()
            .toUtf8();
    }
    static qint64 gold(const QByteArray& token)
    {
        return world().api().get(QStringLiteral("/account/balance"), {}, token).object().value("gold").toInteger();
    }

    // The store stand-in of B's client sells the service's first gold
    // package and signs receipts with the service's secret.
    static QJsonObject firstPackage()
    {
        return world().api().get(QStringLiteral("/goods/list"), {{"typeId", "2"}}).list("list").first().toObject();
    }
    static void writeStoreCatalogue()
    {
        const QJsonObject package = firstPackage();
        const QJsonArray products{QJsonObject{{"productId", QString::number(package.value("id").toInteger())},
                                              {"title", "金币"},
                                              {"price", QString::number(package.value("price").toInteger())}}};
        const QString path = s->folder.filePath(QStringLiteral("catalogue.json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"products", products}}).toJson());
        qputenv("BL_STORE_CATALOGUE", path.toUtf8());
        qputenv("BL_DEV_STORE_SECRET", devservertest::DevServerProcess::kStoreSecret);
    }

    // The listener's speaker hears the host's tone.
    static void expectTone(const QString& wav)
    {
        ToneReport report;
        EXPECT_TRUE(bltest::waitUntil(
            [&] {
                report = analyseWav(wav);
                return report.soundSeconds >= 1.5;
            },
            20s))
            << report.soundSeconds << " s of sound in " << wav.toStdString();
        EXPECT_NEAR(report.peakHz, kToneHz, kToneToleranceHz);
    }

    // Publishes a live on the publish page: a cover, the title, and the
    // start picked by a drag on the day wheel (0 keeps "现在", 1 moves to
    // "今天").
    static void publish(const QString& title, int dayRow)
    {
        ASSERT_TRUE(until(a(), {{"top", "BLPublishLiveViewController"}}));
        ASSERT_TRUE(waitUntilStill(a(), QStringLiteral("coverButton"))) << "the page has come up";
        ASSERT_TRUE(ok(a().call(QStringLiteral("hook"),
                                {{"name", "imagePicker"}, {"args", QJsonObject{{"color", "#cc3344"}, {"size", 320}}}})));
        a().call(QStringLiteral("tap"), {{"name", "coverButton"}});
        ASSERT_TRUE(until(a(), {{"alert", true}}));
        a().call(QStringLiteral("alertTap"), {{"button", 0}});
        // The picker goes first: a name not on the top screen reads as gone.
        ASSERT_TRUE(until(a(), {{"top", "BLPublishLiveViewController"}}));
        ASSERT_TRUE(until(a(), {{"gone", "coverLabel"}}));
        const QJsonObject typed = a().call(QStringLiteral("type"), {{"name", "nameTextView"}, {"text", title}});
        ASSERT_TRUE(ok(typed)) << QJsonDocument(typed).toJson(QJsonDocument::Compact).toStdString();
        if (dayRow > 0) {
            // A slot at the present minute has passed by a few seconds:
            // the picker refuses it, so keep away from such minutes (A's
            // zone puts them minutes away).
            bltest::waitUntil(
                [] { return QDateTime::currentDateTimeUtc().addSecs(s->aZoneOffset * 60).time().minute() % 10 != 0; },
                61s);
            a().call(QStringLiteral("tap"), {{"name", "timeView"}});
            ASSERT_TRUE(until(a(), {{"visible", "pickerView"}}));
            // On "现在" the day column is the wheel's only one, in its
            // middle.
            const QJsonArray wheel = a().call(QStringLiteral("get"), {{"name", "pickerView"}}).value("rect").toArray();
            a().call(QStringLiteral("drag"), {{"name", "pickerView"},
                                              {"x", wheel.at(2).toDouble() / 2},
                                              {"y", wheel.at(3).toDouble() / 2},
                                              {"dx", 0},
                                              {"dy", -40 * dayRow},
                                              {"ms", 300}});
            EXPECT_TRUE(until(a(), textHas(QStringLiteral("timeLabel"), QStringLiteral("今天"))));
            shot(a(), QStringLiteral("A"), QStringLiteral("start time"));
            a().call(QStringLiteral("tap"), {{"name", "okButton"}});
            ASSERT_TRUE(until(a(), {{"gone", "pickerView"}}));
        }
        shot(a(), QStringLiteral("A"), QStringLiteral("publish"));
        a().call(QStringLiteral("tap"), {{"name", "publishButton"}});
        ASSERT_TRUE(until(a(), {{"top", "BLLiveViewController"}}));
    }
    // The newest live of the user on the service.
    static QJsonObject newestLive(const Account& account)
    {
        const auto lives = world().api().get(QStringLiteral("/room/liveList"),
                                             {{"uid", account.uid}, {"pageNo", "1"}, {"pageSize", "20"}},
                                             token(account.mobile));
        const QJsonArray list = lives.list(QStringLiteral("data"));
        return list.isEmpty() ? QJsonObject() : list.first().toObject();
    }
    // Ends A's live from the room: the close button and the hang-up box.
    static void endLive()
    {
        const QJsonObject closed = a().call(QStringLiteral("tap"), {{"name", "closeButton"}});
        ASSERT_TRUE(until(a(), {{"visible", "alertButton1"}})) << QJsonDocument(closed).toJson(QJsonDocument::Compact).toStdString();
        EXPECT_EQ(textOf(a(), QStringLiteral("alertMessage")), QStringLiteral("确定结束直播吗？"));
        shot(a(), QStringLiteral("A"), QStringLiteral("end the live?"));
        a().call(QStringLiteral("tap"), {{"name", "alertButton1"}});
        ASSERT_TRUE(until(a(), {{"top", "BLFinishLiveViewController"}}));
    }
    // B's feed, pulled down, and the card of the title tapped.
    static void openFromFeed(const QString& title)
    {
        ASSERT_TRUE(until(b(), {{"top", "BLDiscoveryViewController"}}));
        const bool opened = openRowContaining(b(), QStringLiteral("tableView"), title,
                                              [&] { shot(b(), QStringLiteral("B"), QStringLiteral("feed with ") + title); });
        ASSERT_TRUE(opened) << "the card of " << title.toStdString() << " did not open; the feed shows "
                            << QJsonDocument(b().call(QStringLiteral("rows"), {{"name", "tableView"}}))
                                   .toJson(QJsonDocument::Compact)
                                   .toStdString();
    }

    static inline std::unique_ptr<TourState> s;
};

// The newcomer's phone runs in a time zone where it is about noon, five
// minutes past a ten-minute slot: its day has slots left to pick whenever
// the suite runs (from 23:50 on a day has none), and the slot of the
// present minute, which the picker refuses once it has begun, is minutes
// away. The offset from UTC in minutes.
int newcomerZoneOffset()
{
    const QTime utc = QDateTime::currentDateTimeUtc().time();
    const int hours = 12 - utc.hour(); // -11 to 12
    const int minutes = (15 - utc.minute() % 10) % 10; // 0 to 9
    return hours * 60 + minutes;
}

// POSIX counts the offset westward: "TOUR-5:03" is 5 h 3 min ahead of UTC.
QString posixZone(int offsetMinutes)
{
    const int away = std::abs(offsetMinutes);
    return QStringLiteral("TOUR%1%2:%3")
        .arg(offsetMinutes >= 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(away / 60)
        .arg(away % 60, 2, 10, QLatin1Char('0'));
}

// Processes whose command line names the text (a folder of the run).
QList<qint64> processesNaming(const QString& text)
{
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (number && pid != QCoreApplication::applicationPid() && cmdline.open(QIODevice::ReadOnly)
            && QString::fromUtf8(cmdline.readAll()).contains(text))
            found << pid;
    }
    return found;
}

// A fresh clone's scripts/run --check (on this build): it starts the whole
// system, sees the login screen and the demo host's stream, and stops
// everything it started.
TEST_F(Tour, Road00_AFreshClonesRunScriptStartsAndStopsTheSystem)
{
    QTemporaryDir clone;
    QTemporaryDir temporary;
    QProcess git;
    git.start(QStringLiteral("git"), {"clone", "--quiet", "--local", bltest::sourceDir(), clone.filePath("bemolive")});
    ASSERT_TRUE(git.waitForFinished(60000) && git.exitCode() == 0) << git.readAllStandardError().toStdString();
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("BUILD_DIR"), bltest::binaryDir());
    environment.insert(QStringLiteral("BL_RUN_NO_BUILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("TMPDIR"), temporary.path());
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(clone.filePath(QStringLiteral("bemolive/scripts/run")), {QStringLiteral("--check")});
    ASSERT_TRUE(run.waitForFinished(90000)) << run.readAll().toStdString();
    const QString output = QString::fromUtf8(run.readAll());
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("check passed"))) << output.toStdString();
    EXPECT_TRUE(processesNaming(temporary.path()).isEmpty()) << "a process of the run is left";
}

TEST_F(Tour, Road01_ANewcomerSignsInWithANewNumberAndReachesTheFeed)
{
    ClientOptions aOptions = options(s->aProfile(), QStringLiteral("tone:1000"));
    s->aZoneOffset = newcomerZoneOffset();
    aOptions.timeZone = posixZone(s->aZoneOffset);
    ASSERT_TRUE(startClient(s->a, QStringLiteral("A"), aOptions)) << a().transcript();
    ASSERT_TRUE(until(a(), {{"top", "BLLoginViewController"}})) << a().transcript();
    shot(a(), QStringLiteral("A"), QStringLiteral("login"));
    a().call(QStringLiteral("type"), {{"name", "phoneField"}, {"text", kNewcomerMobile}});
    a().call(QStringLiteral("tap"), {{"name", "sendCodeButton"}});
    a().call(QStringLiteral("type"), {{"name", "codeField"}, {"text", RoomWorld::kSmsCode}});
    a().call(QStringLiteral("tap"), {{"name", "loginButton"}});
    EXPECT_TRUE(until(a(), {{"toast", "登录成功，赞！"}}));
    ASSERT_TRUE(until(a(), {{"top", "BLSetUserInfoForFirstViewController"}})) << a().transcript();
    shot(a(), QStringLiteral("A"), QStringLiteral("first login"));

    ASSERT_TRUE(ok(a().call(QStringLiteral("hook"), {{"name", "imagePicker"}, {"args", QJsonObject{{"color", "#33aa77"}}}})));
    a().call(QStringLiteral("tap"), {{"name", "avatarButton"}});
    ASSERT_TRUE(until(a(), {{"alert", true}}));
    a().call(QStringLiteral("alertTap"), {{"button", 0}});
    ASSERT_TRUE(until(a(), textIs(QStringLiteral("uploadLabel"), QString())));
    a().call(QStringLiteral("type"), {{"name", "nameField"}, {"text", kNewcomerName}});
    a().call(QStringLiteral("tap"), {{"name", "enterButton"}});
    ASSERT_TRUE(until(a(), {{"top", "BLDiscoveryViewController"}})) << a().transcript();
    EXPECT_EQ(a().call(QStringLiteral("top")).value("tab").toInt(), 0);
    EXPECT_TRUE(until(a(), {{"visible", "liveButton"}})) << "the tab bar with its centre button";
    shot(a(), QStringLiteral("A"), QStringLiteral("feed"));

    s->aAccount = world().account(kNewcomerMobile);
    EXPECT_EQ(s->aAccount.nickname, kNewcomerName);
    EXPECT_FALSE(s->aAccount.avatar.isEmpty());
}

TEST_F(Tour, Road02_TheNewcomerBecomesAHostAndPublishesALiveForTheNextSlot)
{
    ASSERT_FALSE(s->aAccount.uid.isEmpty());
    // An unused code of a demo host.
    QString code;
    const auto codes = world().api().post(QStringLiteral("/user/queryInviteCodes"), {}, token(RoomWorld::hostMobile(0)));
    for (const QJsonValue& each : codes.list(QStringLiteral("data"))) {
        if (each.toObject().value(QStringLiteral("inviteUid")).toInteger() == 0 && code.isEmpty())
            code = each.toObject().value(QStringLiteral("inviteCode")).toString();
    }
    ASSERT_EQ(code.size(), 4) << codes.raw.toStdString();

    a().call(QStringLiteral("tap"), {{"name", "liveButton"}});
    ASSERT_TRUE(until(a(), {{"top", "BLEnterInviteCodeViewController"}}));
    shot(a(), QStringLiteral("A"), QStringLiteral("invite code"));
    for (int i = 0; i < code.size(); ++i)
        a().call(QStringLiteral("type"), {{"name", QStringLiteral("numberTextField%1").arg(i + 1)}, {"text", code.mid(i, 1)}});
    a().call(QStringLiteral("tap"), {{"name", "okButton"}});
    ASSERT_TRUE(until(a(), {{"top", "BLPublishLiveViewController"}})) << a().transcript();
    publish(kFirstTitle, 1);
    if (HasFatalFailure())
        return;
    shot(a(), QStringLiteral("A"), QStringLiteral("room before the start"));

    const QJsonObject live = newestLive(s->aAccount);
    s->firstRoom = live.value(QStringLiteral("roomId")).toInteger();
    ASSERT_GT(s->firstRoom, 0);
    const QJsonObject created = room(s->firstRoom);
    EXPECT_EQ(created.value("title").toString(), kFirstTitle);
    EXPECT_EQ(created.value("status").toInt(), 1);
    EXPECT_TRUE(created.value("backPic").toString().contains(QStringLiteral("/files/"))) << "the cover was stored";
    const qint64 plannedIn = created.value("liveStartTime").toInteger() - QDateTime::currentMSecsSinceEpoch();
    EXPECT_GT(plannedIn, -60 * 1000) << "the slot of the present minute or later";
    EXPECT_LE(plannedIn, 10 * 60 * 1000) << "the next ten-minute slot";
    // The card counts down, and offers the start within ten minutes.
    EXPECT_TRUE(until(a(), textIs(QStringLiteral("countDownView"), QStringLiteral("开始"))));
}

TEST_F(Tour, Road03_AListenerFindsTheCardAndMeetsTheHostBeforeTheStart)
{
    ASSERT_GT(s->firstRoom, 0);
    s->bAccount = world().account(RoomWorld::listenerMobile(0));
    ASSERT_EQ(world().api().post(QStringLiteral("/dev/user/gold"), {{"uid", s->bAccount.uid}, {"gold", "0"}}).code, 200);
    writeStoreCatalogue();
    ASSERT_TRUE(startClient(s->b, QStringLiteral("B"),
                            options(s->bProfile(), QStringLiteral("silence"), QStringLiteral("wav:") + s->bWav(1))))
        << b().transcript();
    ASSERT_TRUE(b().signInByPhone(s->bAccount.mobile, RoomWorld::kSmsCode)) << b().transcript();

    openFromFeed(kFirstTitle);
    ASSERT_TRUE(until(b(), {{"top", "BLLiveViewController"}})) << b().transcript();
    EXPECT_TRUE(until(b(), textIs(QStringLiteral("titleLabel"), QStringLiteral("直播未开始"))));
    const QString entered = s->bAccount.nickname + QStringLiteral("：进入直播间");
    EXPECT_TRUE(waitForLine(a(), entered)) << roomLines(a()).join('\n').toStdString();
    shot(b(), QStringLiteral("B"), QStringLiteral("room before the start"));

    comment(a(), QStringLiteral("欢迎大家"));
    ASSERT_TRUE(waitForLine(b(), kNewcomerName + QStringLiteral("：欢迎大家")));
    comment(b(), QStringLiteral("主播好"));
    comment(a(), QStringLiteral("谢谢你来"));
    const QStringList expected{kNewcomerName + QStringLiteral("：欢迎大家"), s->bAccount.nickname + QStringLiteral("：主播好"),
                               kNewcomerName + QStringLiteral("：谢谢你来")};
    for (ClientProcess* client : {&a(), &b()}) {
        EXPECT_TRUE(waitForLine(*client, expected.last()));
        QStringList said = roomLines(*client);
        said.removeIf([&](const QString& line) { return !expected.contains(line); });
        EXPECT_EQ(said, expected) << "in order on both";
    }
    shot(a(), QStringLiteral("A"), QStringLiteral("comments"));
}

TEST_F(Tour, Road04_TheHostStartsAndTheListenerHearsTheTone)
{
    ASSERT_GT(s->firstRoom, 0);
    ASSERT_TRUE(s->b);
    a().call(QStringLiteral("tap"), {{"name", "countDownView"}});
    EXPECT_TRUE(until(a(), {{"visible", "countDownOverlay"}}, 3000)) << "the 3-2-1";
    EXPECT_TRUE(until(a(), textIs(QStringLiteral("titleLabel"), QStringLiteral("直播中"))));
    s->onAirMs = QDateTime::currentMSecsSinceEpoch();
    EXPECT_TRUE(until(b(), textIs(QStringLiteral("titleLabel"), QStringLiteral("直播中"))));
    shot(a(), QStringLiteral("A"), QStringLiteral("on air"));
    shot(b(), QStringLiteral("B"), QStringLiteral("on air"));
    expectTone(s->bWav(1));

    // The relay at nginx: AAC, 48 kHz, stereo.
    QString stream;
    ASSERT_TRUE(bltest::waitUntil(
        [&] {
            const QStringList files = s->nginx.recordings();
            stream = files.isEmpty() ? QString() : files.constLast();
            return !stream.isEmpty() && QFileInfo(stream).size() > 8000;
        },
        20s))
        << s->nginx.errorLog().toStdString();
    const bltest::AudioProbe relay = bltest::probeAudioFile(stream);
    EXPECT_EQ(relay.codec, QStringLiteral("aac"));
    EXPECT_EQ(relay.sampleRate, 48000);
    EXPECT_EQ(relay.channels, 2);
}

TEST_F(Tour, Road05_TheListenerLikesFollowsAndSendsAGiftPaidWithBoughtGold)
{
    ASSERT_GT(s->onAirMs, 0);
    const QByteArray bToken = storedToken(s->bProfile());
    s->tokens << bToken;

    // A like: the line on both, the count at A.
    const int aLikes = textOf(a(), QStringLiteral("likeCountLabel")).toInt();
    b().call(QStringLiteral("tap"), {{"name", "clikLikeView"}});
    const QString liked = s->bAccount.nickname + QStringLiteral("：我给播主点个赞！");
    EXPECT_TRUE(waitForLine(a(), liked));
    EXPECT_TRUE(until(a(), textIs(QStringLiteral("likeCountLabel"), QString::number(aLikes + 1))));

    // A follow from the room's header.
    ASSERT_TRUE(until(b(), {{"visible", "followButton"}}));
    b().call(QStringLiteral("tap"), {{"name", "followButton"}});
    const QString followed = s->bAccount.nickname + QStringLiteral("：我关注了播主");
    EXPECT_TRUE(waitForLine(a(), followed));
    EXPECT_TRUE(waitForLine(b(), followed));
    EXPECT_TRUE(until(b(), {{"gone", "followButton"}}));

    // A gift without gold: the alert, the charge page, the store approves.
    const QString aDiamonds = textOf(a(), QStringLiteral("diamondCountLabel"));
    b().call(QStringLiteral("tap"), {{"name", "pictureOrGiftButton"}});
    // The panel fills its grid once it has risen: a gift picked before
    // that would be unpicked again.
    ASSERT_TRUE(waitUntilStill(b(), QStringLiteral("sendButton")));
    ASSERT_TRUE(until(b(), {{"rows", QJsonObject{{"name", "collectionView"}, {"atLeast", 8}}}}));
    shot(b(), QStringLiteral("B"), QStringLiteral("gift panel"));
    b().call(QStringLiteral("tapRow"), {{"name", "collectionView"}, {"row", kCoffeeSlot}});
    b().call(QStringLiteral("tap"), {{"name", "sendButton"}});
    ASSERT_TRUE(until(b(), {{"alert", true}}));
    EXPECT_EQ(b().call(QStringLiteral("alert")).value("title").toString(), QStringLiteral("余额不足"));
    shot(b(), QStringLiteral("B"), QStringLiteral("not enough gold"));
    ASSERT_TRUE(tapAlertButton(b(), QStringLiteral("充值")))
        << QJsonDocument(b().call(QStringLiteral("alert"))).toJson().toStdString();
    ASSERT_TRUE(until(b(), {{"top", "BLChargeViewController"}}));
    ASSERT_TRUE(until(b(), {{"rows", QJsonObject{{"name", "tableView"}, {"atLeast", 1}}}}));
    shot(b(), QStringLiteral("B"), QStringLiteral("charge"));
    const QJsonObject package = firstPackage();
    const qint64 golds = package.value("golds").toInteger() + package.value("addGolds").toInteger();
    ASSERT_TRUE(ok(b().call(QStringLiteral("hook"), {{"name", "store"}, {"args", QJsonObject{{"next", "approve"}}}})));
    b().call(QStringLiteral("tap"), {{"name", "buyButton"}});
    EXPECT_TRUE(until(b(), {{"top", "BLLiveViewController"}})) << "the page closes";
    EXPECT_TRUE(bltest::waitUntil([&] { return gold(bToken) == golds; }, 20s)) << gold(bToken) << " of " << golds;

    // The gift now.
    if (!b().waitFor({{"visible", "sendButton"}}, 1000))
        b().call(QStringLiteral("tap"), {{"name", "pictureOrGiftButton"}});
    ASSERT_TRUE(waitUntilStill(b(), QStringLiteral("sendButton")));
    b().call(QStringLiteral("tapRow"), {{"name", "collectionView"}, {"row", kCoffeeSlot}});
    b().call(QStringLiteral("tap"), {{"name", "sendButton"}});
    const QJsonObject strip = textIs(QStringLiteral("contentLabel"), QStringLiteral("送了一个") + kCoffee);
    EXPECT_TRUE(until(a(), strip));
    shot(a(), QStringLiteral("A"), QStringLiteral("gift strip"));
    EXPECT_TRUE(until(a(), textIs(QStringLiteral("diamondCountLabel"), QString::number(aDiamonds.toLongLong() + kCoffeePrice))));
    const QString gifted = s->bAccount.nickname + QStringLiteral("：我送了播主一个") + kCoffee;
    EXPECT_TRUE(waitForLine(a(), gifted));
    EXPECT_TRUE(waitForLine(b(), gifted));
    // Credited once, paid once.
    EXPECT_EQ(gold(bToken), golds - kCoffeePrice);
}

TEST_F(Tour, Road06_TheHostShowsPicturesAndTheListenerFollows)
{
    ASSERT_GT(s->onAirMs, 0);
    ASSERT_TRUE(fillPhotoAlbum(a(), 3));
    ASSERT_TRUE(openPictureBoard(a()));
    a().call(QStringLiteral("tap"), {{"name", "uploadButton"}});
    ASSERT_TRUE(until(a(), {{"top", "BLImagePickerController"}}));
    shot(a(), QStringLiteral("A"), QStringLiteral("photo picker"));
    const QJsonObject ticked = a().call(
        QStringLiteral("hook"), {{"name", "photoPicker"}, {"args", QJsonObject{{"tick", QJsonArray{0, 1, 2}}, {"confirm", true}}}});
    ASSERT_EQ(ticked.value(QStringLiteral("count")).toInt(), 3);
    ASSERT_TRUE(until(a(), textIs(QStringLiteral("countLabel"), QStringLiteral("3")), 30000));
    shot(a(), QStringLiteral("A"), QStringLiteral("picture board"));

    QList<int> cells = pictureBoardCells(a());
    ASSERT_EQ(cells.size(), 3);
    a().call(QStringLiteral("tap"), {{"name", "BLLivePictureCell"}, {"index", cells[0]}});
    QString first;
    EXPECT_TRUE(bltest::waitUntil([&] { return !(first = shownPicture(b())).isEmpty(); }, 20s));
    shot(b(), QStringLiteral("B"), QStringLiteral("a picture"));

    ASSERT_TRUE(until(a(), {{"gone", "uploadButton"}}));
    // A swipe to the next picture: A's pager then shows only that page.
    EXPECT_TRUE(swipeToNextPicture(a()));
    QString second;
    EXPECT_TRUE(bltest::waitUntil(
        [&] {
            second = shownPicture(b());
            return !second.isEmpty() && second != first;
        },
        20s))
        << "B follows the swipe";

    // A listener joining now is sent the picture on screen.
    auto late = world().listener(s->firstRoom, RoomWorld::listenerMobile(1));
    ASSERT_TRUE(late);
    const auto announced = late->waitFor(PeerProcess::receivedFrom(s->aAccount.uid, QStringLiteral("300")));
    ASSERT_TRUE(announced) << late->transcript();
    EXPECT_EQ(pictureAddress(*announced), second);
    s->transcripts << late->standardError();

    // The host deletes the picture on screen: B's closes.
    const auto board = world().api().get(QStringLiteral("/room/queryBackgroundPics"),
                                         {{"roomId", QString::number(s->firstRoom)}}, token(kNewcomerMobile));
    QStringList addresses;
    for (const QJsonValue& address : board.list(QStringLiteral("picUrls")))
        addresses << address.toString();
    const qsizetype shown = addresses.indexOf(second);
    ASSERT_GE(shown, 0) << addresses.join(' ').toStdString();
    ASSERT_TRUE(openPictureBoard(a()));
    cells = pictureBoardCells(a());
    ASSERT_EQ(cells.size(), 3);
    a().call(QStringLiteral("longpress"), {{"name", "BLLivePictureCell"}, {"index", cells[shown]}});
    ASSERT_TRUE(until(a(), {{"alert", true}}));
    a().call(QStringLiteral("alertTap"), {{"button", 1}});
    EXPECT_TRUE(until(a(), textIs(QStringLiteral("countLabel"), QStringLiteral("2"))));
    EXPECT_TRUE(until(b(), {{"gone", "pictureView"}})) << "B's picture closes";
    // A tap above the board closes it.
    const QJsonArray cover = a().call(QStringLiteral("get"), {{"name", "coverButton"}}).value("rect").toArray();
    const QJsonObject closed = a().call(
        QStringLiteral("tap"), {{"name", "coverButton"}, {"x", cover.at(2).toDouble() / 2}, {"y", cover.at(3).toDouble() / 4}});
    EXPECT_TRUE(until(a(), {{"gone", "uploadButton"}})) << QJsonDocument(closed).toJson(QJsonDocument::Compact).toStdString();
}

TEST_F(Tour, Road07_TheHostEndsTheLiveAndSharesIt)
{
    ASSERT_GT(s->onAirMs, 0);
    // Long enough on air for the recording to hold the pictures' times.
    endLive();
    s->endedMs = QDateTime::currentMSecsSinceEpoch();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(until(a(), textIs(QStringLiteral("liveEndTipLabel"), QStringLiteral("直播结束"))));
    shot(a(), QStringLiteral("A"), QStringLiteral("finish"));
    EXPECT_TRUE(until(b(), textIs(QStringLiteral("liveEndTipLabel"), QStringLiteral("直播已结束"))));
    shot(b(), QStringLiteral("B"), QStringLiteral("the live has ended"));
    // B's like and gift in the figures. They stand left to right
    // (listeners, likes, diamonds) once the page has slid in, and are
    // filled when the service's summary of the live arrives.
    QStringList figures;
    const bool counted = bltest::waitUntil(
        [&] {
            QMap<double, QString> byPlace;
            for (int i = 0; i < 3; ++i) {
                const QJsonObject figure = a().call(QStringLiteral("get"), {{"name", "topLabel"}, {"index", i}});
                byPlace.insert(figure.value("rect").toArray().at(0).toDouble(), figure.value("text").toString());
            }
            figures = byPlace.values();
            return figures.size() == 3 && figures[1].toInt() >= 1 && figures[2].toInt() >= kCoffeePrice;
        },
        10s);
    EXPECT_TRUE(counted) << "B's like and gift in the figures: " << figures.join(QStringLiteral(" | ")).toStdString();

    ASSERT_TRUE(ok(a().call(QStringLiteral("hook"), {{"name", "socialScript"}, {"args", QJsonObject{{"service", "wechat"}, {"errCode", 0}}}})));
    a().call(QStringLiteral("tap"), {{"name", "shareButton"}});
    ASSERT_TRUE(until(a(), {{"visible", "shareView"}}));
    shot(a(), QStringLiteral("A"), QStringLiteral("share"));
    a().call(QStringLiteral("tap"), {{"name", "itemButton"}, {"index", 1}});
    EXPECT_TRUE(until(a(), {{"toast", "分享成功"}}));
}

TEST_F(Tour, Road08_TheListenerReplaysTheLiveWithThePicturesInStep)
{
    ASSERT_GT(s->endedMs, 0);
    EXPECT_TRUE(s->nginx.waitUntilClientsLeft());
    QString address;
    ASSERT_TRUE(bltest::waitUntil([&] { return !(address = room(s->firstRoom).value("videoUrl").toString()).isEmpty(); }, 60s))
        << world().serviceLog() << s->nginx.errorLog().toStdString();

    // The recording: the time on air, the tone, AAC at about 32 kbit/s.
    const QByteArray bytes = world().api().get(QUrl(address).path()).raw;
    const bltest::AudioProbe recorded = bltest::probeAudio(bytes);
    EXPECT_EQ(recorded.codec, QStringLiteral("aac"));
    EXPECT_EQ(recorded.sampleRate, 48000);
    EXPECT_EQ(recorded.channels, 2);
    EXPECT_NEAR(recorded.bitRate, 32000, 8000);
    EXPECT_NEAR(recorded.duration, (s->endedMs - s->onAirMs) / 1000.0, 1.0);
    // Kept beside the screenshots: the recording is what a failure here is read from.
    QFile file(QDir(s->shots.folder()).filePath(QStringLiteral("replay.m4a")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const std::vector<qint16> samples = bltest::decodeMono(file.fileName());
    ASSERT_GT(samples.size(), 48000u * 2);
    EXPECT_NEAR(bltest::peakFrequency(samples.data() + 48000, 48000), kToneHz, kToneToleranceHz);

    // The records of the pictures shown.
    const auto answer = world().api().get(QStringLiteral("/message/readMsg"),
                                          {{"roomId", QString::number(s->firstRoom)}, {"bizType", "1"}, {"pageSize", "60"}, {"cursor", "0"}},
                                          token(kNewcomerMobile));
    QList<QPair<double, QString>> records;
    for (const QJsonValue& record : answer.list(QStringLiteral("data"))) {
        const QJsonObject picture = QJsonDocument::fromJson(record.toObject().value("content").toString().toUtf8()).object();
        records << qMakePair(record.toObject().value("relativeTime").toDouble() / 1000, picture.value("picUrl").toString());
    }
    ASSERT_GE(records.size(), 2) << answer.raw.toStdString();

    // B opens the ended card.
    b().call(QStringLiteral("tap"), {{"name", "backToIndexButton"}});
    openFromFeed(kFirstTitle);
    ASSERT_TRUE(until(b(), {{"top", "BLLivePlayBackViewController"}})) << b().transcript();
    shot(b(), QStringLiteral("B"), QStringLiteral("playback"));
    const auto playback = [] { return b().call(QStringLiteral("hook"), {{"name", "playback"}}); };
    ASSERT_TRUE(bltest::waitUntil([&] { return playback().value("duration").toDouble() > 0; }, 20s));
    const double duration = playback().value("duration").toDouble();
    // The player knows the length a moment before the slider takes it: a
    // drag before that lands at 0.
    const QString length = QTime(0, 0).addSecs(int(duration)).toString(QStringLiteral("hh:mm:ss"));
    ASSERT_TRUE(until(b(), textIs(QStringLiteral("durationLabel"), length)));
    const auto seek = [&](double seconds) {
        const QJsonObject slider = b().call(QStringLiteral("get"), {{"name", "slider"}});
        const double width = slider.value("rect").toArray().at(2).toDouble();
        const double thumb = 16;
        const double dx = (seconds / duration - 0.5) * (width - thumb);
        b().call(QStringLiteral("drag"), {{"name", "slider"}, {"dx", dx}, {"dy", 0}, {"ms", 200}});
    };
    // The record in force at a time: the last one at or before it; before
    // the first, the host layer ("").
    const auto recordAt = [&](double seconds) {
        QString picture;
        for (const auto& [time, address] : records) {
            if (time <= seconds)
                picture = address;
        }
        return picture;
    };
    const auto shows = [](const QString& shown, const QString& record) {
        return record.isEmpty() ? shown.isEmpty() : shown.endsWith(QUrl(record).fileName());
    };
    // After a seek the screen shows the record in force there once the
    // player plays on from it (it waits while the player is still seeking).
    const auto expectInStepAfterSeek = [&](double seconds) {
        seek(seconds);
        const QString record = recordAt(seconds);
        QString shown;
        double position = 0;
        QJsonObject now;
        const bool inStep = bltest::waitUntil(
            [&] {
                now = playback();
                shown = now.value("picture").toString();
                position = now.value("position").toDouble();
                // Near the seek's point (a drag on the slider lands within
                // a few of its points) and inside the record sought.
                if (position >= seconds - 0.5 && recordAt(position) == record && shows(shown, record))
                    return true;
                // A look every few frames: asked without a pause, the
                // player's screen does little but answer, and its timers
                // (the 0.1 s tick, the player's watch) fall behind.
                QThread::msleep(50);
                return false;
            },
            // The player gives a stalled audio sink a fresh one after 1.5 s
            // standing still; under sanitizers the sink's stall can hold
            // the screen for seconds more.
            10s);
        EXPECT_TRUE(inStep) << "sought " << seconds << " s; at " << position << " s the screen shows \""
                            << shown.toStdString() << "\", the record \"" << record.toStdString() << "\"; the player "
                            << QJsonDocument(now).toJson(QJsonDocument::Compact).toStdString();
    };
    if (records.first().first > 1.5) {
        SCOPED_TRACE("the host layer before the first picture");
        expectInStepAfterSeek(records.first().first - 1.0);
    }
    for (const auto& record : std::as_const(records)) {
        SCOPED_TRACE(record.first);
        expectInStepAfterSeek(record.first + 0.4);
    }
    shot(b(), QStringLiteral("B"), QStringLiteral("playback after a seek"));
    b().call(QStringLiteral("tap"), {{"name", "closeButton"}});
}

TEST_F(Tour, Road09_TheFollowIsOnBothOwnPagesAndTheListenerUnfollows)
{
    ASSERT_GT(s->firstRoom, 0);
    const auto countOf = [](ClientProcess& client, const QString& button) {
        return textOf(client, button + QStringLiteral("TitleLabel")).section(QLatin1Char('\n'), 0, 0).toInt();
    };
    // B's own tab: one follow more, A in the list. The replay may still be
    // sliding away: a user taps the tab again when it did not answer.
    ASSERT_TRUE(until(b(), {{"top", "BLDiscoveryViewController"}}));
    ASSERT_TRUE(tapUntil(b(), QStringLiteral("meButton"), {{"top", "BLMeViewController"}}))
        << QJsonDocument(b().call(QStringLiteral("top"))).toJson(QJsonDocument::Compact).toStdString();
    shot(b(), QStringLiteral("B"), QStringLiteral("own page"));
    const int follows = countOf(b(), QStringLiteral("followButton"));
    EXPECT_GE(follows, 1);
    b().call(QStringLiteral("tap"), {{"name", "followButton"}});
    ASSERT_TRUE(until(b(), {{"top", "BLFriendViewController"}}));
    EXPECT_TRUE(bltest::waitUntil([] { return rowContaining(b(), QStringLiteral("tableView"), kNewcomerName) >= 0; }, 15s));
    shot(b(), QStringLiteral("B"), QStringLiteral("follows"));

    // A's own tab: one fan, B in the list, one live.
    a().call(QStringLiteral("tap"), {{"name", "backToIndexButton"}});
    ASSERT_TRUE(until(a(), {{"top", "BLDiscoveryViewController"}}));
    ASSERT_TRUE(tapUntil(a(), QStringLiteral("meButton"), {{"top", "BLMeViewController"}}));
    EXPECT_TRUE(until(a(), textHas(QStringLiteral("fanButtonTitleLabel"), QStringLiteral("1\n"))));
    EXPECT_TRUE(until(a(), textIs(QStringLiteral("liveLabel"), QStringLiteral("我的直播 1"))));
    shot(a(), QStringLiteral("A"), QStringLiteral("own page"));
    a().call(QStringLiteral("tap"), {{"name", "fanButton"}});
    ASSERT_TRUE(until(a(), {{"top", "BLFriendViewController"}}));
    EXPECT_TRUE(bltest::waitUntil([] { return rowContaining(a(), QStringLiteral("tableView"), s->bAccount.nickname) >= 0; }, 15s));
    a().call(QStringLiteral("tap"), {{"name", "backButton"}});

    // B unfollows on A's page: both counts go back.
    const int row = rowContaining(b(), QStringLiteral("tableView"), kNewcomerName);
    ASSERT_GE(row, 0);
    b().call(QStringLiteral("tapRow"), {{"name", "tableView"}, {"row", row}});
    ASSERT_TRUE(until(b(), {{"top", "BLGuestViewController"}}));
    ASSERT_TRUE(until(b(), textIs(QStringLiteral("followControl"), QStringLiteral("已关注"))));
    shot(b(), QStringLiteral("B"), QStringLiteral("host's page"));
    b().call(QStringLiteral("tap"), {{"name", "followControl"}});
    EXPECT_TRUE(until(b(), textIs(QStringLiteral("followControl"), QStringLiteral("＋关注"))));
    b().call(QStringLiteral("tap"), {{"name", "backButton"}});
    b().call(QStringLiteral("tap"), {{"name", "backButton"}});
    ASSERT_TRUE(until(b(), {{"top", "BLMeViewController"}}));
    EXPECT_TRUE(bltest::waitUntil([&] { return countOf(b(), QStringLiteral("followButton")) == follows - 1; }, 15s));
    ASSERT_TRUE(until(a(), {{"top", "BLMeViewController"}}));
    a().call(QStringLiteral("tap"), {{"name", "homeButton"}});
    a().call(QStringLiteral("tap"), {{"name", "meButton"}});
    EXPECT_TRUE(until(a(), textHas(QStringLiteral("fanButtonTitleLabel"), QStringLiteral("0\n"))));
}

TEST_F(Tour, Road10_AKilledListenerReopensSignedInAndHearsTheSecondLive)
{
    ASSERT_TRUE(s->b);
    ::kill(pid_t(b().pid()), SIGKILL);
    EXPECT_FALSE(b().waitForExit().has_value()) << "a kill is no normal end";
    s->transcripts << b().standardError();
    ASSERT_TRUE(startClient(s->b, QStringLiteral("B again"),
                            options(s->bProfile(), QStringLiteral("silence"), QStringLiteral("wav:") + s->bWav(2))))
        << b().transcript();
    ASSERT_TRUE(until(b(), {{"top", "BLDiscoveryViewController"}})) << "signed in, no login";

    // A's second live starts now: the centre button leads a host to the
    // publish page at once.
    a().call(QStringLiteral("tap"), {{"name", "homeButton"}});
    a().call(QStringLiteral("tap"), {{"name", "liveButton"}});
    publish(kSecondTitle, 0);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(until(a(), {{"visible", "countDownOverlay"}}, 5000)) << "the 3-2-1";
    EXPECT_TRUE(until(a(), textIs(QStringLiteral("titleLabel"), QStringLiteral("直播中")), 10000));
    shot(a(), QStringLiteral("A"), QStringLiteral("second live on air"));

    openFromFeed(kSecondTitle);
    ASSERT_TRUE(until(b(), {{"top", "BLLiveViewController"}}));
    EXPECT_TRUE(until(b(), textIs(QStringLiteral("titleLabel"), QStringLiteral("直播中"))));
    expectTone(s->bWav(2));

    endLive();
    EXPECT_TRUE(until(b(), textIs(QStringLiteral("liveEndTipLabel"), QStringLiteral("直播已结束"))));

    // A logs out from the settings; its old token is refused.
    const QByteArray aToken = storedToken(s->aProfile());
    ASSERT_FALSE(aToken.isEmpty());
    s->tokens << aToken;
    a().call(QStringLiteral("tap"), {{"name", "backToIndexButton"}});
    ASSERT_TRUE(until(a(), {{"top", "BLDiscoveryViewController"}}));
    ASSERT_TRUE(tapUntil(a(), QStringLiteral("meButton"), {{"top", "BLMeViewController"}}));
    a().call(QStringLiteral("tap"), {{"name", "settingButton"}});
    ASSERT_TRUE(until(a(), {{"top", "BLSettingViewController"}}));
    shot(a(), QStringLiteral("A"), QStringLiteral("settings"));
    a().call(QStringLiteral("tap"), {{"name", "setttingTitleLabel"}, {"index", 1}});
    ASSERT_TRUE(until(a(), {{"alert", true}}));
    a().call(QStringLiteral("alertTap"), {{"button", 1}});
    ASSERT_TRUE(until(a(), {{"top", "BLLoginViewController"}}));
    shot(a(), QStringLiteral("A"), QStringLiteral("logged out"));
    // The sign-out request goes out as the login page comes up.
    EXPECT_TRUE(bltest::waitUntil(
        [&] { return world().api().get(QStringLiteral("/account/balance"), {}, aToken).code == 10; }));
}

// Login, feed and room on the smallest and the largest screen: each grabbed,
// and the widgets a user needs there on screen.
TEST_F(Tour, Road11_LoginFeedAndRoomFitTheSmallestAndTheLargestScreen)
{
    const QStringList screens{QStringLiteral("320x480@2"), QStringLiteral("414x736@3")};
    for (int i = 0; i < screens.size(); ++i) {
        SCOPED_TRACE(screens[i].toStdString());
        const QString role = QStringLiteral("C") + screens[i].section(QLatin1Char('@'), 0, 0);
        std::unique_ptr<ClientProcess> client;
        const QTemporaryDir profile;
        ASSERT_TRUE(startClient(client, role, options(profile.path(), QStringLiteral("silence"), QStringLiteral("none"), screens[i])));
        ASSERT_TRUE(until(*client, {{"top", "BLLoginViewController"}}));
        for (const char* name : {"phoneField", "codeField", "sendCodeButton", "loginButton"})
            EXPECT_TRUE(client->call(QStringLiteral("get"), {{"name", name}}).value("visible").toBool()) << name;
        shot(*client, role, QStringLiteral("login"));
        ASSERT_TRUE(client->signInByPhone(RoomWorld::listenerMobile(1 + i), RoomWorld::kSmsCode)) << client->transcript();
        ASSERT_TRUE(until(*client, {{"rows", QJsonObject{{"name", "tableView"}, {"atLeast", 1}}}}));
        EXPECT_TRUE(client->call(QStringLiteral("get"), {{"name", "liveButton"}}).value("visible").toBool());
        shot(*client, role, QStringLiteral("feed"));
        client->call(QStringLiteral("tapRow"), {{"name", "tableView"}, {"row", 0}});
        ASSERT_TRUE(until(*client, {{"top", "BLLiveViewController"}}));
        // The room slides in from the right: its close button is on screen last.
        for (const char* name : {"closeButton", "toolBar", "commentTableView"})
            EXPECT_TRUE(until(*client, {{"visible", name}})) << name;
        EXPECT_TRUE(waitUntilStill(*client, QStringLiteral("closeButton")));
        shot(*client, role, QStringLiteral("room"));
        quit(client);
    }
}

TEST_F(Tour, Road12_NoLogHoldsASecretAndNoProcessIsLeft)
{
    quit(s->a);
    quit(s->b);
    SecretScan scan{QString::fromLatin1(RoomWorld::kSmsCode)};
    for (const QByteArray& token : std::as_const(s->tokens))
        scan.addSecret(token);
    for (int i = 0; i < s->transcripts.size(); ++i)
        scan.addText(QStringLiteral("client output %1").arg(i), s->transcripts[i]);
    // The stand-in delivers SMS codes by printing them: those lines are its
    // phone, not a log.
    QStringList serviceLog = QString::fromStdString(world().serviceLog()).split(QLatin1Char('\n'));
    serviceLog.removeIf([](const QString& line) { return line.contains(QLatin1String("SMS code for ")); });
    scan.addText(QStringLiteral("service log"), serviceLog.join(QLatin1Char('\n')));
    scan.addText(QStringLiteral("nginx log"), s->nginx.errorLog());
    scan.addLogFolder(QStringLiteral("A's profile"), s->aProfile());
    scan.addLogFolder(QStringLiteral("B's profile"), s->bProfile());
    const QStringList findings = scan.findings();
    EXPECT_TRUE(findings.isEmpty()) << findings.join('\n').toStdString();
    for (const QString& text : std::as_const(s->transcripts)) {
        EXPECT_FALSE(text.contains(QLatin1String("Segmentation fault")) || text.contains(QLatin1String("AddressSanitizer")))
            << "a client crashed";
    }
    for (qint64 pid : std::as_const(s->clientPids))
        EXPECT_NE(::kill(pid_t(pid), 0), 0) << "client " << pid << " still runs";
    EXPECT_TRUE(processesNaming(s->folder.path()).isEmpty()) << "a process of the tour is left";
    EXPECT_GT(s->shots.count(), 20) << s->shots.folder().toStdString();
}

} // namespace
