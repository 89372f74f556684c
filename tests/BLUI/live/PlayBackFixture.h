/*
 * Shared setup for the playback screen tests. SetUp points the API root at a loopback server whose
 * handler strips the "/api/v2" prefix, records each request and path, calls onRequest, then
 * answers from the answers table or with a plain 200 envelope. It also seeds default answers, the
 * picture base, the player maker and a signed-in listener. Tests overwrite answers before open(),
 * which pushes the screen over a home page and settles. settle() moves the harness clock, the
 * helpers read back the window, the newest fake player, the recorded requests and the click
 * events, and TearDown drops the harness before clearing the API root and the user.
 */
#pragma once
// What the playback screen's tests share: a scripted loopback API server
// answering the room look-up, the records, the viewer count, the follow
// status and the likes; the fake movie player; a signed-in viewer; a
// recording HUD; and a phone window whose stack starts at a home page.
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLClick.h"
#include "BLCore/BLHttpRequestManager.h"
#include "BLCore/BLHttpSettings.h"
#include "BLCore/BLUserDefaultsUtil.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Live/BLLivePlayBackPictures.h"
#include "BLUI/Live/BLLivePlayBackPlayer.h"
#include "BLUI/Live/BLLivePlayBackViewController.h"
#include "platform/media/FakeMoviePlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "sdk/analytics/RecordingAnalyticsClient.h"

#include "support/LoopbackHttpServer.h"
#include "support/RecordingHud.h"
#include "support/ScreenHarness.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace playbacktest {

using namespace std::chrono_literals;
using platform::MoviePlayer;

// Ids shared by room(), host() and the canned look-up, so request fields such as roomId can be
// compared with them; kListenerUid is the default signed-in user.
constexpr qint64 kRoomId = 77;
constexpr qint64 kHostUid = 7;
constexpr qint64 kListenerUid = 8;
// Like count the canned room carries; after the look-up the like label starts from it, and the
// host's upload at close sends it unchanged.
constexpr qint64 kPraise = 5;
// Stored as picturePath in SetUp; picture() joins it to each record's relative name.
constexpr const char* kPictureBase = "http://127.0.0.1:9/pics/";

class PlayBackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BLHttpSettings::setApiRoot(server.apiRoot());
        server.setHandler([this](const bltest::RecordedRequest& request) {
            // Keys in answers, paths and count() are therefore prefix-free, such as
            // "/room/queryById", while requests keep the full path.
            const QString path = request.path.mid(QStringLiteral("/api/v2").size());
            requests << request;
            paths << path;
            // Runs before the reply is made, so a test can act while a request is still
            // unanswered.
            if (onRequest)
                onRequest(path);
            // Unscripted paths such as the likes, the follow and the viewer count get a plain 200
            // envelope.
            return answers.value(path, bltest::CannedReply::envelope(200));
        });
        // With a recording URL the screen makes a player; answerRoom(QString()) gives the
        // no-recording case.
        answerRoom(QStringLiteral("http://127.0.0.1:9/files/r.m4a"));
        answerRecords({});
        answers["/userrelation/isfollow"] = bltest::CannedReply::envelope(200, "ok", R"({"isFollow": false})");
        BLUserDefaultsUtil::setLocalDataString(QString::fromLatin1(kPictureBase), QStringLiteral("picturePath"));
        // Set before any screen exists so the players the screen makes go through this maker and
        // player() can find them.
        MoviePlayer::setMaker(players.maker());
        // Clears earlier click events so playbackEvents() sees only this test's.
        BLClick::client().clear();
        signIn(kListenerUid);
    }
    void TearDown() override
    {
        // The harness and the screen go first, and queued events run while the server settings and
        // the signed-in user still stand; clearing those follows.
        h.reset();
        bltest::processEvents();
        BLHttpSettings::setApiRoot(QString());
        BLUserInfo::removeUser();
        BLUserInfo::saveAccessToken(QString());
    }

    // Saves the user and a token "token-<uid>"; tests call it again with kHostUid to open the room
    // as its host.
    static void signIn(qint64 uid)
    {
        BLUser user;
        user.setUid(uid);
        user.setName(QStringLiteral("user-%1").arg(uid));
        BLUserInfo::saveUser(user);
        BLUserInfo::saveAccessToken(QStringLiteral("token-%1").arg(uid));
    }

    void answerRoom(const QString& videoUrl)
    {
        // watchNumber 1234, likeCount kPraise and diamonds 12 come back on screen as the subtitle
        // "1234人", the like label "5" and the diamond label "12".
        const QJsonObject room{{"roomId", kRoomId}, {"uid", kHostUid}, {"status", 10}, {"title", "夜谈"},
                               {"introduce", "聊聊夜里的事"}, {"watchNumber", 1234}, {"likeCount", kPraise},
                               {"diamonds", 12}, {"videoUrl", videoUrl}};
        answers["/room/queryById"] = bltest::CannedReply::envelope(200, "ok", QJsonDocument(room).toJson());
    }
    // Records at these milliseconds, picture "p<index>.png" each.
    void answerRecords(const QList<qint64>& times)
    {
        // For {2000, 5000}: two records at 2 s and 5 s whose contents name p0.png and p1.png, in
        // one page with cursor 0.
        QJsonArray data;
        for (qsizetype i = 0; i < times.size(); ++i)
            data.append(QJsonObject{{"relativeTime", times[i]}, {"roomId", kRoomId}, {"bizType", 1},
                                    {"content", QStringLiteral(R"({"picUrl":"p%1.png"})").arg(i)}});
        answers["/message/readMsg"] =
            bltest::CannedReply::envelope(200, "ok", QJsonDocument(QJsonObject{{"cursor", 0}, {"data", data}}).toJson());
    }
    // For example picture(1) is kPictureBase followed by p1.png.
    static QString picture(int index) { return QString::fromLatin1(kPictureBase) + QStringLiteral("p%1.png").arg(index); }

    static BLRoom room()
    {
        // Carries only id, host, state and title; the video URL and the counts arrive with the
        // look-up.
        BLRoom room;
        room.setRoomID(kRoomId);
        room.setAnthorUID(kHostUid);
        room.setRoomState(10);
        room.setTitle(QStringLiteral("夜谈"));
        return room;
    }
    static BLUser host()
    {
        BLUser user;
        user.setUid(kHostUid);
        user.setName(QStringLiteral("主播"));
        return user;
    }

    // A home page at the root, the playback pushed on it. A screen made by
    // the test (to touch it before it shows) may be given.
    BLLivePlayBackViewController* open(BLLivePlayBackViewController* made = nullptr)
    {
        // A new harness each time; assigning drops any earlier one.
        h = std::make_unique<bltest::ScreenHarness>();
        // The home page is the root, so popping the screen leaves one controller on the stack.
        h->show<BLViewController>();
        auto* screen = made ? made : new BLLivePlayBackViewController(room(), host());
        m_screen = screen;
        h->showScreen(screen);
        settle(1s); // the progress indicator fades out
        return screen;
    }

    // Lets the API answers, the main queue and the clock run.
    void settle(std::chrono::milliseconds by = 0ms)
    {
        // Three rounds, each waiting until no request runs and then running events, so requests
        // sent while an answer is handled are answered too.
        for (int i = 0; i < 3; ++i) {
            bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
            bltest::processEvents();
        }
        if (h && by.count() > 0) {
            h->time.advance(by);
            bltest::processEvents();
        }
    }

    platform::FakeMoviePlayer* player() const { return players.last(); }

    // The player reports it can play through a recording of this length,
    // then plays (0.1 s later the tick follows it).
    void playThrough(double duration)
    {
        // The length is set before the play-through report whose handling reads it; the 200 ms
        // then covers the 0.1 s before the tick follows.
        player()->setDuration(duration);
        player()->reportLoadState(MoviePlayer::LoadStatePlayable | MoviePlayer::LoadStatePlaythroughOK);
        settle();
        player()->reportPlaybackState(MoviePlayer::PlaybackStatePlaying);
        settle(200ms);
    }
    // The player is at this time; one tick passes.
    void tickAt(double seconds)
    {
        player()->setCurrentTime(seconds);
        settle(150ms);
    }

    // Exact match on the prefix-free path, whereas last() matches the end of the full path.
    int count(const QString& path) const { return int(paths.count(path)); }
    std::optional<bltest::RecordedRequest> last(const QString& path) const
    {
        // Newest first, so the fields read are those of the latest such request.
        for (qsizetype i = requests.size() - 1; i >= 0; --i)
            if (requests[i].path.endsWith(path))
                return requests[i];
        return std::nullopt;
    }
    template <class T = QWidget>
    T* child(const QString& name) const
    {
        return h->child<T>(name);
    }
    bool visible(const QString& name) const
    {
        QWidget* widget = h->child<QWidget>(name);
        // False for a missing widget and for one hidden by an ancestor.
        return widget && widget->isVisibleTo(&h->window());
    }
    QString text(const QString& name) const
    {
        auto* label = h->child<platform::Label>(name);
        // A missing label gives a text naming it, so the comparison fails readably instead of
        // dereferencing null.
        return label ? label->text() : QStringLiteral("<no label %1>").arg(name);
    }
    QString buttonImage(const QString& name) const
    {
        auto* button = h->child<platform::Button>(name);
        const auto image = button ? button->image(platform::Button::Normal) : std::nullopt;
        return image ? image->name() : QString();
    }
    QStringList playbackEvents() const
    {
        QStringList list;
        for (const QString& event : BLClick::client().events())
            if (event.contains(QLatin1String("playback")))
                list << event;
        return list;
    }

    bltest::RecordingHud hud;
    bltest::LoopbackHttpServer server;
    QHash<QString, bltest::CannedReply> answers;
    QStringList paths;
    QList<bltest::RecordedRequest> requests;
    std::function<void(const QString& path)> onRequest;
    platform::FakeMoviePlayer::Recorder players;
    std::unique_ptr<bltest::ScreenHarness> h;
    // QPointer turns null once the screen is deleted, which tests check after it is popped or
    // replaced.
    QPointer<BLLivePlayBackViewController> m_screen;
};

} // namespace playbacktest
