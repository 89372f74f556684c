#pragma once
// Helpers of the networked client tests: the shared stand-in service's
// real-time address, signed-in users, and recorders of what the clients
// report on their own threads.
#include "devserver/support/SharedServer.h"
#include "sdk/audio/AVContext.h"
#include "sdk/im/IMClient.h"
#include "sdk/net/RealtimeServer.h"

#include <QMutex>
#include <QMutexLocker>

#include <chrono>
#include <memory>
#include <optional>

namespace nettest {

using devservertest::Session;
using devservertest::SharedServer;

// ws://127.0.0.1:PORT of the shared service.
QUrl serverUrl();
QString signatureOf(const Session& session);

// A value handed over from another thread; take() waits for it.
template<typename T>
class Handoff {
public:
    std::function<void(T)> setter()
    {
        return [state = m_state](T value) {
            QMutexLocker lock(&state->mutex);
            if (!state->value)
                state->value = std::move(value);
        };
    }
    std::optional<T> take();

private:
    struct State {
        QMutex mutex;
        std::optional<T> value;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

bool waitFor(const std::function<bool()>& predicate);

template<typename T>
std::optional<T> Handoff<T>::take()
{
    std::optional<T> value;
    waitFor([&] {
        QMutexLocker lock(&m_state->mutex);
        value = m_state->value;
        return value.has_value();
    });
    return value;
}

// A completion code, -1 when none came.
inline int codeOf(Handoff<int>& handoff)
{
    return handoff.take().value_or(-1);
}

// Everything an IM client tells its listeners, in order.
class ImRecorder : public sdk::im::MessageListener,
                   public sdk::im::UserStatusListener,
                   public sdk::im::ConnectionListener,
                   public sdk::im::GroupMemberListener {
public:
    void attach(sdk::im::IMClient& client);
    void detach(sdk::im::IMClient& client);

    void onNewMessage(const QList<sdk::im::Message>& messages) override;
    void onForceOffline() override;
    void onUserSigExpired() override;
    void onConnected() override;
    void onDisconnected(int code, const QString& message) override;
    void onMemberUpdate(const QString& groupId, int tipType, const QList<sdk::im::MemberInfo>& members) override;

    struct MemberTip {
        QString groupId;
        int tip = 0;
        QList<sdk::im::MemberInfo> members;
    };
    QList<sdk::im::Message> messages() const;
    QList<MemberTip> tips() const;
    int forceOfflineCount() const;
    int sigExpiredCount() const;
    int connectedCount() const;
    int disconnectedCount() const;
    bool waitMessages(qsizetype count) const;

private:
    mutable QMutex m_mutex;
    QList<sdk::im::Message> m_messages;
    QList<MemberTip> m_tips;
    int m_forceOffline = 0;
    int m_sigExpired = 0;
    int m_connected = 0;
    int m_disconnected = 0;
};

// Room events and raw frames of an audio context.
class AudioRecorder : public sdk::audio::RoomDelegate, public sdk::audio::AudioDataDelegate {
public:
    void onEnterRoomComplete(int result) override;
    void onExitRoomComplete(int result) override;
    void onEndpointsUpdateInfo(int eventId, const QList<sdk::audio::Endpoint>& endpoints) override;
    int onAudioFrame(const sdk::audio::AudioFrame& frame, int source) override;

    std::optional<int> waitEnter();
    std::optional<int> waitExit();
    // The next endpoint event with this id.
    std::optional<QList<sdk::audio::Endpoint>> waitEndpoints(int eventId);
    QList<int> enterResults() const;
    QList<int> exitResults() const;
    // Frames of a source received so far.
    QList<QByteArray> frames(int source) const;
    bool waitFrames(int source, qsizetype count, const std::function<bool(const QByteArray&)>& accept = {});

private:
    mutable QMutex m_mutex;
    QList<int> m_enter;
    QList<int> m_exit;
    QList<std::pair<int, QList<sdk::audio::Endpoint>>> m_endpoints;
    qsizetype m_endpointsTaken = 0;
    QHash<int, QList<QByteArray>> m_frames;
};

// Root mean square of 16-bit samples, 0 for silence.
double rms(const QByteArray& pcm);

} // namespace nettest
