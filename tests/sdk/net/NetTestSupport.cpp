#include "NetTestSupport.h"

#include "devserver/TxSign.h"
#include "support/TestSupport.h"

#include <cmath>

namespace nettest {

QUrl serverUrl()
{
    QUrl url = SharedServer::get().process().baseUrl();
    url.setScheme(QStringLiteral("ws"));
    return url;
}

QString signatureOf(const Session& session)
{
    const QString issued = session.user.value("txSign").toString();
    if (!issued.isEmpty())
        return issued;
    return QString::fromLatin1(devserver::TxSign(devservertest::DevServerProcess::kSignSecret).signForNow(session.uid));
}

bool waitFor(const std::function<bool()>& predicate)
{
    // Polls the predicate until it holds or bltest::waitUntil's own time limit passes, and returns
    // whether it held.
    return bltest::waitUntil(predicate);
}

void ImRecorder::attach(sdk::im::IMClient& client)
{
    // One object takes all four listener roles, so every report from this client lands in one
    // mutex-guarded record.
    client.setMessageListener(this);
    client.setUserStatusListener(this);
    client.setConnectionListener(this);
    client.setGroupMemberListener(this);
}

void ImRecorder::detach(sdk::im::IMClient& client)
{
    // Passing nullptr unregisters the recorder; Peer calls this before its members are destroyed.
    client.setMessageListener(nullptr);
    client.setUserStatusListener(nullptr);
    client.setConnectionListener(nullptr);
    client.setGroupMemberListener(nullptr);
}

void ImRecorder::onNewMessage(const QList<sdk::im::Message>& messages)
{
    QMutexLocker lock(&m_mutex);
    // One callback may bring several messages; they are appended in arrival order, which the
    // in-order test relies on.
    m_messages.append(messages);
}

void ImRecorder::onForceOffline()
{
    QMutexLocker lock(&m_mutex);
    ++m_forceOffline;
}

void ImRecorder::onUserSigExpired()
{
    QMutexLocker lock(&m_mutex);
    ++m_sigExpired;
}

void ImRecorder::onConnected()
{
    QMutexLocker lock(&m_mutex);
    ++m_connected;
}

// The code and text are ignored; the reconnection tests only count how many times the link was
// lost.
void ImRecorder::onDisconnected(int, const QString&)
{
    QMutexLocker lock(&m_mutex);
    ++m_disconnected;
}

int ImRecorder::connectedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_connected;
}

int ImRecorder::disconnectedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_disconnected;
}

void ImRecorder::onMemberUpdate(const QString& groupId, int tipType, const QList<sdk::im::MemberInfo>& members)
{
    QMutexLocker lock(&m_mutex);
    m_tips.append(MemberTip{groupId, tipType, members});
}

QList<sdk::im::Message> ImRecorder::messages() const
{
    QMutexLocker lock(&m_mutex);
    // Returns a copy taken under the lock, so callers can iterate while client threads keep
    // appending.
    return m_messages;
}

QList<ImRecorder::MemberTip> ImRecorder::tips() const
{
    QMutexLocker lock(&m_mutex);
    return m_tips;
}

int ImRecorder::forceOfflineCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_forceOffline;
}

int ImRecorder::sigExpiredCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_sigExpired;
}

bool ImRecorder::waitMessages(qsizetype count) const
{
    // Uses >= rather than ==, so messages that arrive beyond count do not make the wait fail.
    return waitFor([&] { return messages().size() >= count; });
}

void AudioRecorder::onEnterRoomComplete(int result)
{
    QMutexLocker lock(&m_mutex);
    m_enter.append(result);
}

void AudioRecorder::onExitRoomComplete(int result)
{
    QMutexLocker lock(&m_mutex);
    m_exit.append(result);
}

void AudioRecorder::onEndpointsUpdateInfo(int eventId, const QList<sdk::audio::Endpoint>& endpoints)
{
    QMutexLocker lock(&m_mutex);
    m_endpoints.append({eventId, endpoints});
}

int AudioRecorder::onAudioFrame(const sdk::audio::AudioFrame& frame, int source)
{
    QMutexLocker lock(&m_mutex);
    // Frames are grouped per source; operator[] creates the list the first time a source is seen.
    // The callback always answers 0.
    m_frames[source].append(frame.data);
    return 0;
}

std::optional<int> AudioRecorder::waitEnter()
{
    // Returns nullopt when no result came in time; otherwise it removes the oldest one, so the
    // next call waits for a new result instead of seeing this one again.
    if (!waitFor([&] { return !enterResults().isEmpty(); }))
        return std::nullopt;
    QMutexLocker lock(&m_mutex);
    return m_enter.takeFirst();
}

std::optional<int> AudioRecorder::waitExit()
{
    if (!waitFor([&] { return !exitResults().isEmpty(); }))
        return std::nullopt;
    QMutexLocker lock(&m_mutex);
    return m_exit.takeFirst();
}

std::optional<QList<sdk::audio::Endpoint>> AudioRecorder::waitEndpoints(int eventId)
{
    // m_endpointsTaken is a cursor over every event seen so far, and events with another id are
    // skipped for good. With events (1,a), (2,b), (1,c), waitEndpoints(2) returns b and leaves the
    // cursor at 2, so a later waitEndpoints(1) returns c, not a.
    std::optional<QList<sdk::audio::Endpoint>> found;
    waitFor([&] {
        QMutexLocker lock(&m_mutex);
        for (; m_endpointsTaken < m_endpoints.size(); ++m_endpointsTaken) {
            if (m_endpoints[m_endpointsTaken].first == eventId) {
                found = m_endpoints[m_endpointsTaken++].second;
                return true;
            }
        }
        return false;
    });
    return found;
}

QList<int> AudioRecorder::enterResults() const
{
    QMutexLocker lock(&m_mutex);
    return m_enter;
}

QList<int> AudioRecorder::exitResults() const
{
    QMutexLocker lock(&m_mutex);
    return m_exit;
}

QList<QByteArray> AudioRecorder::frames(int source) const
{
    QMutexLocker lock(&m_mutex);
    // An unknown source yields an empty list.
    return m_frames.value(source);
}

bool AudioRecorder::waitFrames(int source, qsizetype count, const std::function<bool(const QByteArray&)>& accept)
{
    return waitFor([&] {
        QMutexLocker lock(&m_mutex);
        qsizetype matching = 0;
        for (const QByteArray& frame : m_frames.value(source))
            matching += !accept || accept(frame);
        return matching >= count;
    });
}

double rms(const QByteArray& pcm)
{
    // The bytes are read as native-order 16-bit samples, and an odd trailing byte is dropped. For
    // example, 5 bytes give 2 samples.
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    const qsizetype count = pcm.size() / 2;
    // An empty buffer or a single byte has no samples, so 0 is returned instead of dividing by
    // zero.
    if (count == 0)
        return 0;
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum += double(samples[i]) * samples[i];
    // This is the square root of the mean square. For example, samples 3 and -4 give (9+16)/2 =
    // 12.5, and the root is about 3.54.
    return std::sqrt(sum / double(count));
}

} // namespace nettest
