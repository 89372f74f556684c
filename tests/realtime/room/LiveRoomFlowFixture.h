#pragma once
// What the room flow's tests share: members (a host, listeners) each with
// its own real-time client over one in-process messaging service and an
// audio context of its own, a scripted service for "/room/start",
// "/room/countwatcher" and the room look-up, and a recorder of what each
// flow told its owner.
#include "realtime/BLLiveRoomFlow.h"
#include "realtime/BMSDKClient.h"

#include "platform/Dispatch.h"
#include "platform/ManualTime.h"
#include "sdk/audio/FakeAVContext.h"
#include "sdk/im/FakeIMClient.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTcpServer>

namespace flowtest {

namespace audio = sdk::audio;
namespace im = sdk::im;

using namespace std::chrono_literals;

constexpr qint64 kRoomId = 42;
const QString kFlowHostUid = QStringLiteral("7");
const QString kFlowListenerUid = QStringLiteral("8");

// The live as the service holds it, shared by every member's endpoints: a
// successful start puts it on air, and the room look-up answers it.
struct ServiceLive {
    qint64 state = BLLiveRoomFlow::kRoomNotStarted;
};

// The service as the flow sees it: answers arrive later on the main
// thread, as the live service's do; the start's answer can be held back.
class ScriptedEndpoints final : public BLLiveRoomEndpoints {
public:
    explicit ScriptedEndpoints(QString uid) : m_uid(std::move(uid)) {}

    Account signedInUser() const override { return {m_uid, QStringLiteral("name-") + m_uid, QString()}; }
    QString realtimeSign() const override { return QStringLiteral("sig-") + m_uid; }
    void startLive(qint64 roomID, StartCallback callback) override
    {
        calls << QStringLiteral("/room/start %1").arg(roomID);
        if (startAsked)
            startAsked();
        const bool success = startSucceeds;
        const QString pushFlow = success ? startPushFlow : QString();
        auto answer = [callback, success, pushFlow, live = live] {
            if (success && live)
                live->state = BLLiveRoomFlow::kRoomLiving;
            callback({success, success ? QString() : QStringLiteral("没有权限"), pushFlow});
        };
        if (holdStart)
            heldStart = answer;
        else
            platform::dispatch::mainAsync(answer);
    }
    void enterLive(qint64 roomID) override { calls << QStringLiteral("/room/countwatcher %1").arg(roomID); }
    void lookUpRoomState(qint64 roomID, RoomStateCallback callback) override
    {
        calls << QStringLiteral("/room/queryById %1").arg(roomID);
        const std::optional<qint64> state = lookUpFails || !live ? std::nullopt : std::optional<qint64>(live->state);
        auto answer = [callback, state] { callback(state); };
        if (holdLookUps)
            heldLookUps.push_back(answer);
        else
            platform::dispatch::mainAsync(answer);
    }
    // Lets the held look-ups answer now, as the service held the room when
    // each was asked.
    void releaseLookUps()
    {
        holdLookUps = false;
        for (auto& answer : std::exchange(heldLookUps, {}))
            answer();
    }
    // Lets a held start answer now.
    void releaseStart()
    {
        if (auto answer = std::exchange(heldStart, nullptr))
            answer();
    }

    QStringList calls;
    bool startSucceeds = true;
    bool holdStart = false;
    bool lookUpFails = false;
    bool holdLookUps = false;
    std::function<void()> heldStart;
    std::vector<std::function<void()>> heldLookUps;
    // The push address a successful start answers.
    QString startPushFlow;
    std::function<void()> startAsked;
    std::shared_ptr<ServiceLive> live;

private:
    QString m_uid;
};

// What reached the owner, in order, as short lines.
class Recorder final : public BLLiveRoomFlowDelegate {
public:
    void loginLiveSDKFailed(int code) override { log << QStringLiteral("sign-in failed %1").arg(code); }
    void enterChatRoomComplete(int code, bool hostAbsent) override
    {
        log << QStringLiteral("chat %1%2").arg(code).arg(hostAbsent ? " host absent" : "");
    }
    void anchorAbsent() override { log << QStringLiteral("host absent"); }
    void enterRoomFailed(int code) override
    {
        log << QStringLiteral("enter failed %1").arg(code);
        if (startAnsweredWithFailure)
            startAnsweredWithFailure();
    }
    void enterRoomSucceed() override { log << QStringLiteral("entered"); }
    // The host is told it is heard: "started" in its audio room, else
    // "started out of the room".
    void liveStarted() override
    {
        log << (!inAudioRoom || inAudioRoom() ? QStringLiteral("started") : QStringLiteral("started out of the room"));
    }
    void startLiveFailed(const QString& message) override
    {
        log << QStringLiteral("start failed ") + message;
        if (startAnsweredWithFailure)
            startAnsweredWithFailure();
    }
    void liveOnAir() override { log << QStringLiteral("on air"); }
    void receivedRoomMessage(const BMIMMessage& received, const BLRoomMessage::Verdict& verdict) override
    {
        log << QStringLiteral("message %1 from %2").arg(verdict.message.type).arg(received.from);
    }
    void droppedRoomMessage(const BMIMMessage& received, const BLRoomMessage::Verdict& verdict) override
    {
        log << QStringLiteral("dropped %1 from %2: %3").arg(verdict.message.type).arg(received.from, verdict.reason);
    }
    void roomEnded(const QString& by) override { log << QStringLiteral("ended by ") + by; }
    void loginEnded(const QString& reason) override { log << QStringLiteral("login ended: ") + reason; }
    void audioRoomExited(int code) override { log << QStringLiteral("audio exit %1").arg(code); }

    // What the flow reported but the room messages.
    QStringList steps() const
    {
        QStringList lines;
        for (const QString& line : log) {
            if (!line.startsWith(QLatin1String("message")) && !line.startsWith(QLatin1String("dropped")))
                lines << line;
        }
        return lines;
    }

    QStringList messagesAndEnds() const
    {
        QStringList lines;
        for (const QString& line : log) {
            if (line.startsWith(QLatin1String("message")) || line.startsWith(QLatin1String("dropped"))
                || line.startsWith(QLatin1String("ended")))
                lines << line;
        }
        return lines;
    }

    QStringList log;
    std::function<bool()> inAudioRoom;
    // The host's owner told its start failed: the start refused, or its
    // audio room not entered.
    std::function<void()> startAnsweredWithFailure;
};

BLLiveRoomFlow::Room roomOf(qint64 state, bool startNow, bool isHost, qint64 liveStartTime = 0)
{
    BLLiveRoomFlow::Room room;
    room.liveStartTime = liveStartTime;
    room.roomID = kRoomId;
    room.shortRoomID = 100000 + kRoomId;
    room.anchorUid = kFlowHostUid;
    room.roomState = state;
    room.startNow = startNow;
    room.isAnthor = isHost;
    return room;
}

// One member: its own real-time client over the shared messaging service,
// an audio context of its own, and its flow.
struct Member {
    Member(const std::shared_ptr<im::FakeIMService>& service, const QString& uid, BLLiveRoomFlow::Room room)
        : imClient(std::make_shared<im::FakeIMClient>(service)),
          client(std::make_unique<BMSDKClient>(factories(), settings())),
          endpoints(uid),
          startTapStanding(room.isAnthor && room.startNow),
          flow(std::make_unique<BLLiveRoomFlow>(*client, endpoints, recorder, std::move(room)))
    {
        recorder.inAudioRoom = [this] { return flow && flow->audioEntered(); };
        recorder.startAnsweredWithFailure = [this] {
            startTapStanding = false;
            entriesUnderTaps = context ? context->enterCount() : 0;
        };
        endpoints.startAsked = [this] { startsWithNoTap += startTapStanding ? 0 : 1; };
    }

    BMSDKFactories factories()
    {
        BMSDKFactories f;
        f.imClient = [this] { return imClient; };
        f.avContext = [this](const audio::ContextConfig& config) -> std::shared_ptr<audio::AVContext> {
            context = std::make_shared<audio::FakeAVContext>(config);
            if (nextEnterFailure != 0)
                context->failNextEnter(nextEnterFailure);
            return context;
        };
        return f;
    }
    static BMRealtimeSettings settings()
    {
        BMRealtimeSettings s;
        s.appId = QStringLiteral("1400012345");
        s.accountType = QStringLiteral("3162");
        return s;
    }
    void settle()
    {
        imClient->waitIdle();
        if (context)
            context->waitIdle();
        bltest::processEvents();
    }

    std::shared_ptr<im::FakeIMClient> imClient;
    // Made at the sign-in.
    std::shared_ptr<audio::FakeAVContext> context;
    int nextEnterFailure = 0;
    std::unique_ptr<BMSDKClient> client;
    ScriptedEndpoints endpoints;
    Recorder recorder;
    // The host's 开始 as its user sees it: tapped (or the live opened to
    // start now) and not answered with failure yet. Its audio room is
    // entered only under a tap that stands: entriesUnderTaps counts the
    // entries made up to the last failure.
    bool startTapStanding = false;
    int entriesUnderTaps = 0;
    // Starts asked ("/room/start") with no tap standing.
    int startsWithNoTap = 0;
    std::unique_ptr<BLLiveRoomFlow> flow;
};

class BLLiveRoomFlowTest : public ::testing::Test {
protected:
    platform::ManualTime time;
    std::shared_ptr<im::FakeIMService> service = std::make_shared<im::FakeIMService>();
    std::vector<std::unique_ptr<Member>> members;
    std::shared_ptr<ServiceLive> live = std::make_shared<ServiceLive>();

    // A member of the live, not signed in yet. A room handed in on air
    // puts the live on air at the service.
    Member& add(const QString& uid, BLLiveRoomFlow::Room room)
    {
        if (room.roomState == BLLiveRoomFlow::kRoomLiving)
            live->state = BLLiveRoomFlow::kRoomLiving;
        members.push_back(std::make_unique<Member>(service, uid, std::move(room)));
        members.back()->endpoints.live = live;
        return *members.back();
    }

    Member& join(const QString& uid, BLLiveRoomFlow::Room room)
    {
        Member& member = add(uid, std::move(room));
        member.flow->loginLiveSDK();
        settle();
        return member;
    }
    // The host's user taps 开始 (the count-down over).
    static void tapStart(Member& host)
    {
        host.startTapStanding = true;
        host.flow->startLiveNow();
    }
    // A host on air, in the audio room and the chat group.
    Member& hostOnAir() { return join(kFlowHostUid, roomOf(BLLiveRoomFlow::kRoomLiving, false, true)); }

    void settle()
    {
        for (int i = 0; i < 4; ++i) {
            for (auto& member : members)
                member->settle();
        }
    }
    // Messages pass the IM manager's own queue on their way: waits until
    // what a test expects has arrived.
    static bool arrived(const std::function<bool()>& condition) { return bltest::waitUntil(condition); }
    static std::function<bool()> logged(const Member& member, const QString& line)
    {
        return [&member, line] { return member.recorder.log.contains(line); };
    }

    // The service goes down and comes back: it forgets who was in the chat
    // groups (not the groups), the audio rooms close, and every messaging
    // link drops and signs in again.
    void restartService(bool audioRoomsClose = true)
    {
        service->forgetMembers();
        for (auto& member : members) {
            if (audioRoomsClose && member->context)
                member->context->simulateRoomClosed();
            member->imClient->simulateLinkLost();
        }
        settle();
        for (auto& member : members)
            member->imClient->simulateReconnected();
        settle();
    }
    static int enterCount(const Member& member) { return member.context ? member.context->enterCount() : 0; }

    void TearDown() override
    {
        settle();
        members.clear();
    }
};

} // namespace flowtest
