// Audio rooms on the audio hub: entry checked against the backend room's
// host, endpoint events, frames forwarded from the host to the listeners,
// and the room closing.
#include "HubClient.h"
#include "RawHubLink.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstdio>

using namespace devservertest;

namespace {

// Sample bytes per frame; every forwarded frame is checked to carry exactly this many after its
// header.
constexpr int kPcmBytes = 3840;
// All 64 bits set, written as a decimal string: a request for every authority.
const QString kAllBits = QString::number(~quint64(0));
// What the hub grants a listener; as a decimal string it is "10", the value replies are compared
// with.
constexpr int kListenerBits = 0xA;

// The short id the audio hub takes as roomId, as opposed to the backend room's roomId.
qint64 shortIdOf(const QJsonObject& room)
{
    return room.value("shortRoomId").toInteger();
}

QByteArray pcm(char fill)
{
    return QByteArray(kPcmBytes, fill);
}

// An upstream frame is an 8-byte header, holding the sequence number little-endian in its first 4
// bytes and zeros after, followed by the samples. With kPcmBytes samples that makes 3,848 bytes.
QByteArray upFrame(quint32 seq, const QByteArray& samples)
{
    QByteArray frame(8, '\0');
    qToLittleEndian<quint32>(seq, frame.data());
    return frame + samples;
}

// Creating enters in the Host role; anything else enters as a normal member.
QJsonObject enterArgs(qint64 shortId, const QString& bits, bool create)
{
    return {{"roomId", shortId}, {"role", create ? "Host" : "NormalMember"}, {"authBits", bits}, {"create", create}};
}

struct AudioPeer {
    Session session;
    HubClient link{"/ws/audio"};

    // Each peer logs in on construction; a failed login is recorded, but the peer is still built.
    explicit AudioPeer(Session s) : session(std::move(s)) { EXPECT_EQ(link.login(session), 0); }
    QJsonObject enter(qint64 shortId, const QString& bits, bool create)
    {
        return link.call("enter", enterArgs(shortId, bits, create));
    }
    // Returns the reply's code, or -1 when the reply has none.
    int listen(qint64 shortId) { return enter(shortId, QString::number(kListenerBits), false).value("code").toInt(-1); }
};

// A host in the audio room of a new room of its own.
struct HostedRoom {
    // Member order matters: each initializer uses the one declared before it, so the host session
    // exists before its room, and the room before its short id.
    Session hostSession = SharedServer::get().makeHost();
    QJsonObject room = SharedServer::get().createRoom(hostSession);
    qint64 shortId = shortIdOf(room);
    AudioPeer host{hostSession};

    // The host creates the audio room, asking for every authority.
    HostedRoom() { EXPECT_EQ(host.enter(shortId, kAllBits, true).value("code").toInt(), 0); }
};

// A new listener on a raw link enters the room and then stops reading.
bool enterWithoutReading(RawHubLink& link, qint64 shortId)
{
    // Logs in with the new user's signature and enters with listener bits. The && chain stops at
    // the first failed step, and reading stops either way, so the hub's writes back up.
    const Session session = SharedServer::get().signUp();
    const bool entered = link.isOpen()
        && link.call(1, {{"op", "login"}, {"uid", QString::number(session.uid)}, {"sig", QString::fromLatin1(signatureOf(session))}})
                   .value("code").toInt(-1)
            == 0
        && link.call(2, {{"op", "enter"}, {"roomId", shortId}, {"authBits", "10"}}).value("code").toInt(-1) == 0;
    link.stopReading();
    return entered;
}

} // namespace

TEST(AudioRooms, APricedLiveLetsInOnlyItsHostAndThoseWhoPaid)
{
    SharedServer& server = SharedServer::get();
    const Session hostSession = server.makeHost();
    // The price is passed as a decimal string.
    const QJsonObject room = server.createRoom(hostSession, {{"price", "6.000000"}});
    const qint64 shortId = shortIdOf(room);
    AudioPeer host(hostSession);
    ASSERT_EQ(host.enter(shortId, kAllBits, true).value("code").toInt(), 0);

    AudioPeer stranger(server.signUp());
    // The stranger has neither paid nor hosts, and gets 10004, the same code a non-host asking to
    // create gets.
    EXPECT_EQ(stranger.listen(shortId), 10004);
    const Session payerSession = server.signUp();
    // Payment goes by the backend room id, not the short id.
    server.payForRoom(payerSession, room.value("roomId").toInteger());
    AudioPeer payer(payerSession);
    EXPECT_EQ(payer.listen(shortId), 0);

    host.link.code("audio", {{"on", true}});
    host.link.sendBinary(upFrame(1, pcm(7)));
    EXPECT_TRUE(payer.link.waitBinaries(1));
    // An answered ping marks that the hub has handled everything before it, so an empty list for
    // the stranger after its reply means nothing was sent to it.
    EXPECT_EQ(payer.link.code("ping"), 0);
    EXPECT_EQ(stranger.link.code("ping"), 0);
    EXPECT_TRUE(stranger.link.binaries().empty()) << "nothing of the room reaches the stranger";
}

TEST(AudioRooms, EntryIsCheckedAgainstTheBackendRoomsHost)
{
    const Session hostSession = SharedServer::get().makeHost();
    const qint64 shortId = shortIdOf(SharedServer::get().createRoom(hostSession));
    AudioPeer listener(SharedServer::get().signUp());

    // Entry answers 10003 while the room's host has not entered, and the same code comes back
    // after the room closes.
    EXPECT_EQ(listener.listen(shortId), 10003) << "the host is not in the room yet";
    EXPECT_EQ(listener.enter(shortId, kAllBits, true).value("code").toInt(), 10004) << "only the host creates";
    // Room ids 5 and 100,099,999 both answer 10010.
    EXPECT_EQ(listener.listen(5), 10010);
    EXPECT_EQ(listener.listen(100000 + 99999999), 10010);

    AudioPeer host(hostSession);
    const QJsonObject hostEntry = host.enter(shortId, kAllBits, true);
    ASSERT_EQ(hostEntry.value("code").toInt(), 0);
    // The host is granted every bit it asked for.
    EXPECT_EQ(hostEntry.value("authBits").toString(), kAllBits);

    // A listener asking for more than listening gets listening only.
    const QJsonObject listenerEntry = listener.enter(shortId, kAllBits, false);
    ASSERT_EQ(listenerEntry.value("code").toInt(), 0);
    EXPECT_EQ(listenerEntry.value("authBits").toString(), QString::number(kListenerBits));
    // A second entry on the same link answers 1002.
    EXPECT_EQ(listener.listen(shortId), 1002);
}

TEST(AudioRooms, BadEntryArgumentsAnswer1004)
{
    HostedRoom hosted;
    AudioPeer listener(SharedServer::get().signUp());
    // In order: roomId missing, roomId as text, roomId negative, authBits not a number, create not
    // a boolean, roomId fractional.
    const QJsonObject cases[] = {
        {{"authBits", "10"}},
        {{"roomId", "x"}, {"authBits", "10"}},
        {{"roomId", -3}, {"authBits", "10"}},
        {{"roomId", hosted.shortId}, {"authBits", "ten"}},
        {{"roomId", hosted.shortId}, {"authBits", "10"}, {"create", "yes"}},
        {{"roomId", 1.5}, {"authBits", "10"}},
    };
    for (const QJsonObject& args : cases)
        EXPECT_EQ(listener.link.code("enter", args), 1004) << QJsonDocument(args).toJson().toStdString();
}

TEST(AudioRooms, TheHostsFramesReachTheListeners)
{
    HostedRoom hosted;
    AudioPeer first(SharedServer::get().signUp());
    AudioPeer second(SharedServer::get().signUp());
    ASSERT_EQ(first.listen(hosted.shortId), 0);
    ASSERT_EQ(second.listen(hosted.shortId), 0);

    ASSERT_EQ(hosted.host.link.code("audio", {{"on", true}}), 0);
    // Going on air sends endpoints event 5 to the listeners, naming the host by its uid as a
    // string.
    const QJsonObject onAir = first.link.waitEvent("endpoints");
    EXPECT_EQ(onAir.value("eventId").toInt(), 5);
    EXPECT_EQ(onAir.value("endpoints").toArray().first().toObject().value("identifier").toString(),
              QString::number(hosted.hostSession.uid));

    // Two frames with sequence numbers 7 and 8 and distinct fills, so their order can be checked.
    hosted.host.link.sendBinary(upFrame(7, pcm(0x11)));
    hosted.host.link.sendBinary(upFrame(8, pcm(0x22)));
    for (AudioPeer* listener : {&first, &second}) {
        ASSERT_TRUE(listener->link.waitBinaries(2));
        const QByteArray frame = listener->link.binaries().front();
        // The downstream header is 16 bytes: the sequence number at offset 0 and the sender's uid
        // as a 64-bit little-endian value at offset 8. With 3,840 sample bytes a frame is 3,856
        // bytes.
        ASSERT_EQ(frame.size(), 16 + kPcmBytes);
        EXPECT_EQ(qFromLittleEndian<quint32>(frame.constData()), 7u);
        EXPECT_EQ(qFromLittleEndian<qint64>(frame.constData() + 8), hosted.hostSession.uid);
        EXPECT_EQ(frame.mid(16), pcm(0x11));
        EXPECT_EQ(listener->link.binaries().back().mid(16), pcm(0x22));
    }
    // The host does not hear itself.
    ASSERT_EQ(hosted.host.link.code("ping"), 0);
    EXPECT_TRUE(hosted.host.link.binaries().empty());

    ASSERT_EQ(hosted.host.link.code("audio", {{"on", false}}), 0);
    // The second listener still holds event 5 from going on air, then gets 6 for going off.
    EXPECT_EQ(second.link.waitEvent("endpoints").value("eventId").toInt(), 5);
    EXPECT_EQ(second.link.waitEvent("endpoints").value("eventId").toInt(), 6);
}

TEST(AudioRooms, AListenerCannotSendAudio)
{
    HostedRoom hosted;
    AudioPeer listener(SharedServer::get().signUp());
    AudioPeer other(SharedServer::get().signUp());
    ASSERT_EQ(listener.listen(hosted.shortId), 0);
    ASSERT_EQ(other.listen(hosted.shortId), 0);

    EXPECT_EQ(listener.link.code("audio", {{"on", true}}), 10004);
    // Asking for every authority still leaves the listener with 10.
    EXPECT_EQ(listener.link.call("authority", {{"authBits", kAllBits}}).value("authBits").toString(), "10");
    listener.link.sendBinary(upFrame(1, pcm(0x33)));
    // Once the listener's next request is answered, the hub has dealt with
    // its frame; anything forwarded would reach the others before their own
    // replies.
    ASSERT_EQ(listener.link.code("ping"), 0);
    ASSERT_EQ(hosted.host.link.code("ping"), 0);
    ASSERT_EQ(other.link.code("ping"), 0);
    EXPECT_TRUE(hosted.host.link.binaries().empty());
    EXPECT_TRUE(other.link.binaries().empty());
    // The refused audio never put anyone on air, so no endpoints event went out.
    EXPECT_TRUE(hosted.host.link.eventsNamed("endpoints").isEmpty());
}

TEST(AudioRooms, FramesBeforeTheHostSaysItSendsAreDropped)
{
    HostedRoom hosted;
    AudioPeer listener(SharedServer::get().signUp());
    ASSERT_EQ(listener.listen(hosted.shortId), 0);
    // Sent before audio is on, so the hub drops it.
    hosted.host.link.sendBinary(upFrame(1, pcm(0x44)));
    ASSERT_EQ(hosted.host.link.code("ping"), 0);
    ASSERT_EQ(listener.link.code("ping"), 0);
    EXPECT_TRUE(listener.link.binaries().empty());
}

TEST(AudioRooms, ANewcomerHearsWhoIsOnAir)
{
    HostedRoom hosted;
    ASSERT_EQ(hosted.host.link.code("audio", {{"on", true}}), 0);
    AudioPeer listener(SharedServer::get().signUp());
    ASSERT_EQ(listener.listen(hosted.shortId), 0);
    // A listener that enters after the host went on air gets event 5 on entry, marking the host as
    // having audio.
    const QJsonObject onAir = listener.link.waitEvent("endpoints");
    EXPECT_EQ(onAir.value("eventId").toInt(), 5);
    EXPECT_TRUE(onAir.value("endpoints").toArray().first().toObject().value("hasAudio").toBool());
}

TEST(AudioRooms, TheRoomClosesWith1005WhenTheHostLeaves)
{
    HostedRoom hosted;
    AudioPeer listener(SharedServer::get().signUp());
    ASSERT_EQ(listener.listen(hosted.shortId), 0);
    ASSERT_EQ(hosted.host.link.code("exit"), 0);
    EXPECT_EQ(listener.link.waitEvent("roomClosed").value("code").toInt(), 1005);
    // After closing, the room answers entry as it did before its host came.
    EXPECT_EQ(listener.listen(hosted.shortId), 10003);
}

TEST(AudioRooms, TheRoomClosesWith1005WhenTheHostsLinkDrops)
{
    AudioPeer listener(SharedServer::get().signUp());
    qint64 shortId = 0;
    {
        // Leaving the block destroys hosted, and the host's client with it.
        HostedRoom hosted;
        shortId = hosted.shortId;
        ASSERT_EQ(listener.listen(shortId), 0);
    }
    EXPECT_EQ(listener.link.waitEvent("roomClosed").value("code").toInt(), 1005);
    EXPECT_EQ(listener.listen(shortId), 10003);
}

TEST(AudioRooms, AListenerLeavingKeepsTheRoomOpen)
{
    HostedRoom hosted;
    AudioPeer leaving(SharedServer::get().signUp());
    AudioPeer staying(SharedServer::get().signUp());
    ASSERT_EQ(leaving.listen(hosted.shortId), 0);
    ASSERT_EQ(staying.listen(hosted.shortId), 0);
    ASSERT_EQ(leaving.link.code("exit"), 0);
    ASSERT_EQ(hosted.host.link.code("audio", {{"on", true}}), 0);
    hosted.host.link.sendBinary(upFrame(1, pcm(0x55)));
    EXPECT_TRUE(staying.link.waitBinaries(1));
    // A listener that exited gets neither audio nor a close event.
    ASSERT_EQ(leaving.link.code("ping"), 0);
    EXPECT_TRUE(leaving.link.binaries().empty());
    EXPECT_TRUE(leaving.link.eventsNamed("roomClosed").isEmpty());
}

// A listener that stops reading: the hub keeps a bounded queue for it and
// drops the audio past it, while the others get every frame on time.
TEST(AudioRooms, AListenerThatDoesNotReadLosesFramesAndHoldsNobodyBack)
{
    HostedRoom hosted;
    AudioPeer healthy(SharedServer::get().signUp());
    ASSERT_EQ(healthy.listen(hosted.shortId), 0);
    RawHubLink slow("/ws/audio");
    ASSERT_TRUE(enterWithoutReading(slow, hosted.shortId));

    ASSERT_EQ(hosted.host.link.code("audio", {{"on", true}}), 0);
    // About 23 MB: several times what the kernel's buffers of one link hold.
    constexpr int kFrames = 6000;
    // Faster than a live, in bursts the healthy listener keeps up with.
    for (int seq = 1; seq <= kFrames; ++seq) {
        hosted.host.link.sendBinary(upFrame(quint32(seq), pcm(char(seq))));
        // Every 50 frames the host waits for the healthy listener to have all frames so far; if it
        // falls behind, the assert fails and prints both counts.
        if (seq % 50 == 0) {
            ASSERT_TRUE(healthy.link.waitBinaries(size_t(seq))) << healthy.link.binaries().size() << " of " << seq;
        }
    }
    // The slow link reads only now; getting some frames but not all shows the hub dropped frames
    // rather than holding every one.
    const int reached = slow.countBinaryFrames(2000);
    EXPECT_GT(reached, 0);
    EXPECT_LT(reached, kFrames) << "the hub dropped frames for the listener that did not read";
}

namespace {

// Resident memory in KiB from /proc/<pid>/status. For a line "VmRSS:   12345 kB", mid(6) and
// trimmed leave "12345 kB", and the first word gives 12345. Returns -1 when the file cannot be
// opened or has no such line.
qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

// The long form of the test above (BL_DEVSERVER_FLOODS=1): 10,000 frames at
// the pace of a live, to a listener that never reads, which the hub closes
// once it has been behind for five seconds. Prints what the hub grew by.
TEST(AudioRoomFloods, AListenerThatStaysBehindIsClosed)
{
    // Runs only when the environment variable is set.
    if (!qEnvironmentVariableIsSet("BL_DEVSERVER_FLOODS"))
        GTEST_SKIP() << "set BL_DEVSERVER_FLOODS=1 to run the floods";
    HostedRoom hosted;
    RawHubLink slow("/ws/audio");
    ASSERT_TRUE(enterWithoutReading(slow, hosted.shortId));
    ASSERT_EQ(hosted.host.link.code("audio", {{"on", true}}), 0);
    // The hub's process id, used to sample its memory.
    const qint64 pid = SharedServer::get().process().pid();
    const qint64 before = residentKiB(pid);
    qint64 peak = before;
    QElapsedTimer clock;
    clock.start();
    for (int seq = 1; seq <= 10000; ++seq) {
        hosted.host.link.sendBinary(upFrame(quint32(seq), pcm(char(seq))));
        if (seq % 50 == 0) {
            // 50 frames a second: ten times a live's pace, five times faster
            // than the hub gives up on a slow listener.
            bltest::waitUntil([&] { return clock.elapsed() >= seq * 2; });
            // Memory is sampled at each pause, and the highest reading is kept.
            peak = qMax(peak, residentKiB(pid));
        }
    }
    std::printf("hub memory: %lld KiB before, peak %lld KiB (+%lld KiB) over 10000 frames in %lld ms\n",
                static_cast<long long>(before), static_cast<long long>(peak), static_cast<long long>(peak - before),
                static_cast<long long>(clock.elapsed()));
    // A result of 0 or more from waitClosed counts as the slow link having been closed.
    EXPECT_GE(slow.waitClosed(10000), 0) << "the listener that stayed behind is closed";
}
