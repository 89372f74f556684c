// Leaving the room: the end of the live and of the login, the exits of
// both rooms with their bounded waits, and the sign-out.
#include "realtime/BLLiveRoomFlow.h"

#include "platform/Dispatch.h"
#include "realtime/BLLiveRoomSender.h"
#include "realtime/BLRoomMessage.h"
#include "realtime/BMSDKClient.h"

#include <QPointer>

#include <spdlog/spdlog.h>

namespace {

using namespace std::chrono_literals;

// The chat group's exit follows the audio exit at once.
constexpr auto kAfterAudioExit = 50ms;

// Runs a continuation at most once, whichever of its callers comes first.
using Once = std::shared_ptr<std::function<void()>>;

void runOnce(const Once& once)
{
    if (auto run = std::exchange(*once, nullptr))
        run();
}

} // namespace

// --- Leaving ---------------------------------------------------------------

void BLLiveRoomFlow::endRoom(const QString& by)
{
    if (m_stage == Stage::Closing)
        return;
    m_stage = Stage::Closing;
    m_wait.stop();
    m_delegate.roomEnded(by);
}

void BLLiveRoomFlow::tokenErrorAction(const QString& reason)
{
    if (m_stage == Stage::Closing)
        return;
    m_stage = Stage::Closing;
    m_wait.stop();
    m_delegate.loginEnded(reason);
}

void BLLiveRoomFlow::close()
{
    m_stage = Stage::Closing;
    m_wait.stop();
}

void BLLiveRoomFlow::leaveRoomsThen(std::function<void()> next)
{
    close();
    if (!m_enteredAnything)
        return next();
    m_enteredAnything = false;
    m_client.multiLiveManager()->exitRoom();
    QPointer<BLLiveRoomFlow> self(this);
    if (!m_audioEntered) {
        // Only the chat group to leave; its exit goes out after the
        // manager's short delay, before a sign-out on the same link.
        platform::dispatch::mainAfter(kChatExitGrace, [self, next] {
            if (self)
                next();
        });
        return;
    }
    m_audioEntered = false;
    auto once = std::make_shared<std::function<void()>>(std::move(next));
    m_afterAudioExit = [once] { runOnce(once); };
    platform::dispatch::mainAfter(kAudioExitWait, [self, once] {
        if (self && *once) {
            spdlog::warn("【直播间】no answer to the audio room exit; going on");
            runOnce(once);
        }
    });
}

void BLLiveRoomFlow::exitRoomComplete(int code)
{
    if (auto next = std::exchange(m_afterAudioExit, nullptr)) {
        platform::dispatch::mainAfter(kAfterAudioExit, [self = QPointer<BLLiveRoomFlow>(this), next] {
            if (self)
                next();
        });
        return;
    }
    // The service closed the room under us (1005), or another exit answered:
    // the member is in the chat group only, and waits to enter again
    // (BLListenerWait): a listener always, the host while on air.
    if (code != 0) {
        m_audioEntered = false;
        if (m_stage == Stage::InRoom)
            m_stage = m_chatJoined ? Stage::ChatOnly : Stage::Idle;
        move(Event::AudioRoomClosed);
    }
    m_delegate.audioRoomExited(code);
}

void BLLiveRoomFlow::logoutThen(std::function<void()> next)
{
    if (!m_realtimeSignedIn)
        return next();
    m_realtimeSignedIn = false;
    auto once = std::make_shared<std::function<void()>>(std::move(next));
    QPointer<BLLiveRoomFlow> self(this);
    m_client.logout([self, once](int code) {
        platform::dispatch::mainAsync([self, once, code] {
            if (code != 0)
                spdlog::warn("【登录】real-time sign-out answered {}", code);
            if (self)
                runOnce(once);
        });
    });
    platform::dispatch::mainAfter(kSignOutWait, [self, once] {
        if (self)
            runOnce(once);
    });
}

void BLLiveRoomFlow::removeSDKDelegate()
{
    leaveRoomsThen([] {});
    stopListening();
}

void BLLiveRoomFlow::leaveKeepingChatGroup()
{
    close();
    if (m_audioEntered) {
        m_audioEntered = false;
        m_enteredAnything = false;
        m_relayStarted = false;
        if (auto manager = m_client.multiLiveManager())
            manager->exitAudioRoomKeepingChatGroup();
    }
    stopListening();
}

// The listeners waiting in the chat group hear that the live is over as at
// its end (103, which they take from the host alone), once; those who miss
// it find the live cancelled on their next look-up.
void BLLiveRoomFlow::leaveCancelledLive()
{
    if (isAnchor() && m_stage != Stage::Closing && m_chatJoined && !m_linkDown) {
        sendMessage(BLRoomMessageTypeEndRoom);
        // Out before the flow may go with its screen.
        m_sender->waitIdle();
    }
    leaveKeepingChatGroup();
}
