/*
 * Runs the audio rooms over hub links. The HubOps table attaches each socket and dispatches its
 * JSON ops: login is its own entry and the rest sit in the signedIn table, while binary frames and
 * closes arrive through the link's signals. Three maps hold the state and must agree: m_online
 * gives each uid its live link, m_roomOf gives each link its room id, and m_rooms gives each room
 * id its owner and members. leaveRoom takes a link out of m_roomOf and out of its room together,
 * and closes the whole room when the host leaves.
 */
#include "devserver/AudioHub.h"

#include "devserver/Clock.h"
#include "devserver/Database.h"
#include "devserver/HubLink.h"
#include "devserver/HubSignIn.h"
#include "devserver/Rooms.h"

#include <QJsonArray>
#include <QtEndian>
#include <algorithm>

namespace devserver {

namespace {

namespace wire = hubprotocol::audio;

constexpr int kAudioHubInternalError = 1010;
constexpr qsizetype kMaxRoleLength = 32;

// What a user may do in a room: its host everything, anybody else listen.
quint64 allowedAuthority(qint64 uid, qint64 owner)
{
    // ~0 gives the host every bit. enter and changeAuthority AND the requested bits with this, so
    // a listener asking for all bits keeps only the kListener ones.
    return uid == owner ? ~quint64(0) : audioauth::kListener;
}

// A decimal string carries all 64 bits. A JSON number is taken only from 0 to 2^53 - 1, the range
// a double holds exactly. Any other value, or a string that does not parse, gives nullopt.
std::optional<quint64> authBits(const QJsonObject& args)
{
    const QJsonValue value = args.value(QLatin1String("authBits"));
    if (value.isString()) {
        bool ok = false;
        const quint64 bits = value.toString().toULongLong(&ok);
        return ok ? std::optional<quint64>(bits) : std::nullopt;
    }
    if (const auto number = hubargs::integer(args, "authBits", 0, (qint64(1) << 53) - 1))
        return quint64(*number);
    return std::nullopt;
}

} // namespace

AudioHub::Member* AudioHub::Room::find(HubLink* link)
{
    auto it = std::find_if(members.begin(), members.end(), [link](const Member& m) { return m.link == link; });
    // The pointer is into members and lasts only until that vector changes.
    return it == members.end() ? nullptr : &*it;
}

AudioHub::AudioHub(Database& db, const TxSign& txSign, QObject* parent) : QObject(parent), m_db(db), m_txSign(txSign)
{
    using namespace std::placeholders;
    m_ops.hubName = "audio";
    m_ops.notSignedIn = audiocode::kNotSignedIn;
    m_ops.internalError = kAudioHubInternalError;
    m_ops.login = std::bind(&AudioHub::login, this, _1, _2, _3);
    m_ops.signedIn = {
        {wire::op::kEnter, std::bind(&AudioHub::enter, this, _1, _2, _3)},
        {wire::op::kExit, std::bind(&AudioHub::exit, this, _1, _2, _3)},
        {wire::op::kAudio, std::bind(&AudioHub::setSending, this, _1, _2, _3)},
        {wire::op::kAuthority, std::bind(&AudioHub::changeAuthority, this, _1, _2, _3)},
    };
}

AudioHub::~AudioHub() = default;

void AudioHub::accept(std::unique_ptr<WebSocketLink> socket)
{
    HubLink* link = m_ops.attach(std::move(socket), wire::kMaxFrameBytes, this);
    connect(link, &HubLink::binary, this, [this, link](const QByteArray& data) { onBinary(link, data); });
    connect(link, &HubLink::closed, this, [this, link] { onClosed(link); });
}

// leaveRoom runs while uid is still set, because it compares uid with the owner to decide whether
// the room closes. A link replaced by a newer sign-in already has uid 0, so its close leaves the
// newer entry in m_online.
void AudioHub::onClosed(HubLink* link)
{
    leaveRoom(link);
    if (link->uid != 0 && m_online.value(link->uid) == link)
        m_online.remove(link->uid);
    link->uid = 0;
    link->deleteLater();
}

void AudioHub::exit(HubLink* link, qint64 id, const QJsonObject&)
{
    leaveRoom(link);
    link->reply(id, hubcode::kOk);
}

void AudioHub::login(HubLink* link, qint64 id, const QJsonObject& args)
{
    const SignInCheck check = checkSignIn(m_txSign, args, nowMs() / 1000);
    if (check.code != hubcode::kOk)
        return link->reply(id, check.code);
    // Signing in again as the same user is refused. When signing in as another user, the link
    // first leaves its room and drops its old online entry.
    if (link->uid == check.uid)
        return link->reply(id, audiocode::kAlreadySignedIn);
    if (link->uid != 0) {
        leaveRoom(link);
        m_online.remove(link->uid);
    }
    if (HubLink* older = m_online.value(check.uid)) {
        leaveRoom(older);
        // uid is cleared before close so that the old link's onClosed does not remove the entry
        // inserted below.
        older->uid = 0;
        older->close(HubLink::kCloseReplaced, QStringLiteral("signed in elsewhere"));
    }
    link->uid = check.uid;
    m_online.insert(check.uid, link);
    link->reply(id, hubcode::kOk);
}

void AudioHub::enter(HubLink* link, qint64 id, const QJsonObject& args)
{
    if (m_roomOf.contains(link))
        return link->reply(id, audiocode::kAlreadyInRoom);
    const auto roomId = hubargs::integer(args, "roomId", 1, 0xFFFFFFFFLL);
    const auto requested = authBits(args);
    const QJsonValue create = args.value(QLatin1String("create"));
    if (!roomId || !requested || (!create.isUndefined() && !create.isBool())
        || hubargs::text(args, "role").size() > kMaxRoleLength)
        return link->reply(id, audiocode::kInvalidParameter);
    // Ids at or below kShortIdBase find no room. Above it, the backend id is the short id less the
    // base, so with the base of 100000, short id 100007 looks up room 7.
    const auto room = *roomId > wire::kShortIdBase
        ? m_db.row(QStringLiteral("SELECT r.uid, r.price, ") + Rooms::paidColumn()
                       + QStringLiteral(" FROM rooms r WHERE r.id = ?"),
                   {link->uid, *roomId - wire::kShortIdBase})
        : std::nullopt;
    if (!room)
        return link->reply(id, audiocode::kNoSuchRoom);
    const qint64 owner = room->value("uid").toLongLong();
    const bool isHost = link->uid == owner;
    // Only the host may ask to create. Anybody, host or not, must pass mayHear for this user.
    if ((create.toBool() && !isHost) || !Rooms::mayHear(*room, link->uid))
        return link->reply(id, audiocode::kNotAllowed);
    auto it = m_rooms.find(quint32(*roomId));
    // A room exists only once its host has entered. The host's entering creates it whether or not
    // create was sent, and a listener who comes first gets kHostAbsent.
    if (it == m_rooms.end()) {
        if (!isHost)
            return link->reply(id, audiocode::kHostAbsent);
        it = m_rooms.insert(quint32(*roomId), Room{owner, {}});
    }
    const quint64 granted = *requested & allowedAuthority(link->uid, owner);
    it->members.push_back(Member{link, granted, false});
    m_roomOf.insert(link, quint32(*roomId));
    // The granted bits go back as a decimal string, which keeps all 64 of them. This answer is
    // sent before any endpoints event.
    link->reply(id, hubcode::kOk, {{"authBits", QString::number(granted)}});
    // A newcomer hears who is on air already.
    QJsonArray senders;
    for (const Member& member : it->members) {
        if (member.sending)
            senders.append(QJsonObject{{"identifier", QString::number(member.link->uid)}, {"hasAudio", true}});
    }
    if (!senders.isEmpty())
        link->event(QLatin1String(wire::event::kEndpoints), {{"eventId", wire::endpointevent::kHasAudio}, {"endpoints", senders}});
}

void AudioHub::setSending(HubLink* link, qint64 id, const QJsonObject& args)
{
    const QJsonValue on = args.value(QLatin1String("on"));
    // A link in no room maps to 0, which enter never accepts as a room id, so member stays null
    // and the request is refused.
    auto roomIt = m_rooms.find(m_roomOf.value(link));
    Member* member = roomIt == m_rooms.end() ? nullptr : roomIt->find(link);
    if (!on.isBool() || !member)
        return link->reply(id, audiocode::kInvalidParameter);
    if (on.toBool() && !(member->auth & audioauth::kSend))
        return link->reply(id, audiocode::kNotAllowed);
    // Turning sending off needs no bit. The others are told only when the state really changes,
    // and never the sender itself.
    const bool changed = member->sending != on.toBool();
    member->sending = on.toBool();
    link->reply(id, hubcode::kOk);
    if (changed)
        announce(*roomIt, link, member->sending ? wire::endpointevent::kHasAudio : wire::endpointevent::kNoAudio, link->uid);
}

void AudioHub::changeAuthority(HubLink* link, qint64 id, const QJsonObject& args)
{
    auto roomIt = m_rooms.find(m_roomOf.value(link));
    Member* member = roomIt == m_rooms.end() ? nullptr : roomIt->find(link);
    const auto requested = authBits(args);
    if (!member || !requested)
        return link->reply(id, audiocode::kInvalidParameter);
    // The new bits replace the old ones and are cut down as in enter, so a member can also regain
    // bits it gave up. Losing kSend while on air stops sending and tells the others.
    member->auth = *requested & allowedAuthority(link->uid, roomIt->owner);
    const bool stopped = member->sending && !(member->auth & audioauth::kSend);
    if (stopped)
        member->sending = false;
    link->reply(id, hubcode::kOk, {{"authBits", QString::number(member->auth)}});
    if (stopped)
        announce(*roomIt, link, wire::endpointevent::kNoAudio, link->uid);
}

void AudioHub::announce(Room& room, HubLink* except, int eventId, qint64 uid)
{
    const QByteArray frame = HubLink::textFrame(HubLink::encodeEvent(
        QLatin1String(wire::event::kEndpoints),
        {{"eventId", eventId},
         {"endpoints", QJsonArray{QJsonObject{{"identifier", QString::number(uid)}, {"hasAudio", eventId == wire::endpointevent::kHasAudio}}}}}));
    for (const Member& member : room.members) {
        if (member.link != except)
            member.link->sendTextFrame(frame);
    }
}

void AudioHub::leaveRoom(HubLink* link)
{
    const auto roomOf = m_roomOf.find(link);
    if (roomOf == m_roomOf.end())
        return;
    const quint32 roomId = *roomOf;
    // The link's room entry goes first, so even when its room is already gone the link can enter a
    // room again.
    m_roomOf.erase(roomOf);
    auto roomIt = m_rooms.find(roomId);
    if (roomIt == m_rooms.end())
        return;
    Room& room = *roomIt;
    const auto it = std::find_if(room.members.begin(), room.members.end(), [link](const Member& m) { return m.link == link; });
    if (it == room.members.end())
        return;
    const bool wasSending = it->sending;
    room.members.erase(it);
    // The host's leaving closes the room. The members are moved out before the erase destroys the
    // room, each loses its m_roomOf entry and gets the roomClosed event, and no noAudio event is
    // sent.
    if (link->uid == room.owner) {
        const std::vector<Member> others = std::move(room.members);
        m_rooms.erase(roomIt);
        for (const Member& member : others) {
            m_roomOf.remove(member.link);
            member.link->event(QLatin1String(wire::event::kRoomClosed), {{"code", audiocode::kRoomClosed}});
        }
        return;
    }
    if (wasSending)
        announce(room, link, wire::endpointevent::kNoAudio, link->uid);
}

void AudioHub::onBinary(HubLink* link, const QByteArray& data)
{
    // Frames of any other size are dropped without an answer.
    if (data.size() != wire::kUpHeaderBytes + wire::kPcmBytes)
        return;
    auto roomIt = m_rooms.find(m_roomOf.value(link));
    if (roomIt == m_rooms.end())
        return;
    Member* sender = roomIt->find(link);
    // Frames of a member that may not speak, or did not say it does, are dropped.
    if (!sender || !sender->sending || !(sender->auth & audioauth::kSend))
        return;
    // The downward frame holds the sender's sequence number as received in bytes 0 to 3 and zero
    // in bytes 4 to 7. From byte 8 comes the sender's uid as a little-endian 64-bit value, then
    // the PCM samples unchanged from kDownHeaderBytes on.
    QByteArray frame(wire::kDownHeaderBytes + wire::kPcmBytes, Qt::Uninitialized);
    char* out = frame.data();
    std::memcpy(out, data.constData(), 4); // the sender's sequence number
    qToLittleEndian<quint32>(0, out + 4);
    qToLittleEndian<qint64>(link->uid, out + 8);
    std::memcpy(out + wire::kDownHeaderBytes, data.constData() + wire::kUpHeaderBytes, wire::kPcmBytes);
    const QByteArray encoded = HubLink::binaryFrame(frame);
    // Each member other than the sender that holds kReceive gets the frame, so the sender never
    // hears itself.
    for (const Member& member : roomIt->members) {
        if (member.link != link && (member.auth & audioauth::kReceive))
            member.link->sendBinaryFrame(encoded);
    }
}

} // namespace devserver
