// Audio rooms on the audio hub: entry checked against the backend room's
// host, endpoint events, frames forwarded from the host to the listeners,
// and the room closing.
#include "HubClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace devservertest;

namespace {

constexpr int kPcmBytes = 3840;
const QString kAllBits = QString::number(~quint64(0));
constexpr int kListenerBits = 0xA;

qint64 shortIdOf(const QJsonObject& room)
{
    return room.value("shortRoomId").toInteger();
}

QByteArray pcm(char fill)
{
    return QByteArray(kPcmBytes, fill);
}

QByteArray upFrame(quint32 seq, const QByteArray& samples)
{
    QByteArray frame(8, '\0');
    qToLittleEndian<quint32>(seq, frame.data());
    return frame + samples;
}

QJsonObject enterArgs(qint64 shortId, const QString& bits, bool create)
{
    return {{"roomId", shortId}, {"role", create ? "Host" : "NormalMember"}, {"authBits", bits}, {"create", create}};
}

struct AudioPeer {
    Session session;
    HubClient link{"/ws/audio"};

    explicit AudioPeer(Session s) : session(std::move(s)) { EXPECT_EQ(link.login(session), 0); }
    QJsonObject enter(qint64 shortId, const QString& bits, bool create)
    {
        return link.call("enter", enterArgs(shortId, bits, create));
    }
    int listen(qint64 shortId) { return enter(shortId, QString::number(kListenerBits), false).value("code").toInt(-1); }
};

// A host in the audio room of a new room of its own.
struct HostedRoom {
    Session hostSession = SharedServer::get().makeHost();
    QJsonObject room = SharedServer::get().createRoom(hostSession);
    qint64 shortId = shortIdOf(room);
    AudioPeer host{hostSession};

    HostedRoom() { EXPECT_EQ(host.enter(shortId, kAllBits, true).value("code").toInt(), 0); }
};

} // namespace

TEST(AudioRooms, EntryIsCheckedAgainstTheBackendRoomsHost)
{
    const Session hostSession = SharedServer::get().makeHost();
    const qint64 shortId = shortIdOf(SharedServer::get().createRoom(hostSession));
    AudioPeer listener(SharedServer::get().signUp());

    EXPECT_EQ(listener.listen(shortId), 10003) << "the host is not in the room yet";
    EXPECT_EQ(listener.enter(shortId, kAllBits, true).value("code").toInt(), 10004) << "only the host creates";
    EXPECT_EQ(listener.listen(5), 10010);
    EXPECT_EQ(listener.listen(100000 + 99999999), 10010);

    AudioPeer host(hostSession);
    const QJsonObject hostEntry = host.enter(shortId, kAllBits, true);
    ASSERT_EQ(hostEntry.value("code").toInt(), 0);
    EXPECT_EQ(hostEntry.value("authBits").toString(), kAllBits);

    // A listener asking for more than listening gets listening only.
    const QJsonObject listenerEntry = listener.enter(shortId, kAllBits, false);
    ASSERT_EQ(listenerEntry.value("code").toInt(), 0);
    EXPECT_EQ(listenerEntry.value("authBits").toString(), QString::number(kListenerBits));
    EXPECT_EQ(listener.listen(shortId), 1002);
}

TEST(AudioRooms, BadEntryArgumentsAnswer1004)
{
    HostedRoom hosted;
    AudioPeer listener(SharedServer::get().signUp());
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
    const QJsonObject onAir = first.link.waitEvent("endpoints");
    EXPECT_EQ(onAir.value("eventId").toInt(), 5);
    EXPECT_EQ(onAir.value("endpoints").toArray().first().toObject().value("identifier").toString(),
              QString::number(hosted.hostSession.uid));

    hosted.host.link.sendBinary(upFrame(7, pcm(0x11)));
    hosted.host.link.sendBinary(upFrame(8, pcm(0x22)));
    for (AudioPeer* listener : {&first, &second}) {
        ASSERT_TRUE(listener->link.waitBinaries(2));
        const QByteArray frame = listener->link.binaries().front();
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
    EXPECT_TRUE(hosted.host.link.eventsNamed("endpoints").isEmpty());
}

TEST(AudioRooms, FramesBeforeTheHostSaysItSendsAreDropped)
{
    HostedRoom hosted;
    AudioPeer listener(SharedServer::get().signUp());
    ASSERT_EQ(listener.listen(hosted.shortId), 0);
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
    EXPECT_EQ(listener.listen(hosted.shortId), 10003);
}

TEST(AudioRooms, TheRoomClosesWith1005WhenTheHostsLinkDrops)
{
    AudioPeer listener(SharedServer::get().signUp());
    qint64 shortId = 0;
    {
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
    ASSERT_EQ(leaving.link.code("ping"), 0);
    EXPECT_TRUE(leaving.link.binaries().empty());
    EXPECT_TRUE(leaving.link.eventsNamed("roomClosed").isEmpty());
}
