/*
 * Runs the IM hub: chat groups kept in the database, members who are the online links of signed-in
 * users, and messages fanned out to those members. Each accepted socket becomes a HubLink whose
 * requests go through m_ops to the methods here. The maps must stay in step: m_online gives each
 * uid its one signed-in link, m_groupsOf gives each uid its groups, each Group's members holds the
 * same pairs from the other side, and m_expiry holds one timer per signed-in link. Sign-outs go
 * through signOut(), which clears all of these for the link.
 */
#include "devserver/ImHub.h"

#include "devserver/Clock.h"
#include "devserver/Database.h"
#include "devserver/HubLink.h"
#include "devserver/HubSignIn.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace devserver {

namespace {

namespace imWire = hubprotocol::im;

// This is the answer code for an op that threw, passed to HubOps as internalError.
constexpr int kInternalError = 6017;
// QTimer counts in int milliseconds; a signature that runs out later than
// this is looked at again when the timer fires.
constexpr qint64 kMaxTimerMs = 24LL * 3600 * 1000;

// A group id counts as a room id only when it is plain decimal with no leading zero and at most 18
// digits, so it always fits a qint64. So "123" gives 123, while "0123" and "12a" give nothing.
std::optional<qint64> backendRoomId(const QString& groupId)
{
    static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,17}$"));
    if (!digits.match(groupId).hasMatch())
        return std::nullopt;
    return groupId.toLongLong();
}

} // namespace

ImHub::ImHub(Database& db, const TxSign& txSign, const PublicUrls& urls, QObject* parent)
    : QObject(parent), m_db(db), m_txSign(txSign), m_roomMessages(db, urls)
{
    using namespace std::placeholders;
    m_ops.hubName = "IM";
    m_ops.notSignedIn = imcode::kNotSignedIn;
    m_ops.internalError = kInternalError;
    // Each op is bound to this hub, and attach() connects the whole table to every accepted
    // socket.
    m_ops.login = std::bind(&ImHub::login, this, _1, _2, _3);
    m_ops.signedIn = {
        {imWire::op::kLogout, std::bind(&ImHub::logout, this, _1, _2, _3)},
        {imWire::op::kCreateGroup, std::bind(&ImHub::createGroup, this, _1, _2, _3)},
        {imWire::op::kJoinGroup, std::bind(&ImHub::joinGroup, this, _1, _2, _3)},
        {imWire::op::kQuitGroup, std::bind(&ImHub::quitGroup, this, _1, _2, _3)},
        {imWire::op::kDeleteGroup, std::bind(&ImHub::deleteGroup, this, _1, _2, _3)},
        {imWire::op::kGroupInfo, std::bind(&ImHub::groupInfo, this, _1, _2, _3)},
        {imWire::op::kGroupMembers, std::bind(&ImHub::groupMembers, this, _1, _2, _3)},
        {imWire::op::kSend, std::bind(&ImHub::send, this, _1, _2, _3)},
    };
    // Groups are loaded at construction, before any link can ask about them.
    loadGroups();
}

// The groups outlive the process; their members are online links, so they
// come back empty.
void ImHub::loadGroups()
{
    const auto stored = m_db.rows(QStringLiteral("SELECT id, owner, name FROM chat_groups WHERE dismissed = 0"));
    for (const QVariantMap& row : stored) {
        // operator[] creates each group, and its members start empty.
        Group& group = m_groups[row.value("id").toString()];
        group.owner = row.value("owner").toLongLong();
        group.name = row.value("name").toString();
    }
}

ImHub::~ImHub() = default;

void ImHub::accept(std::unique_ptr<WebSocketLink> socket)
{
    HubLink* link = m_ops.attach(std::move(socket), imWire::kMaxFrameBytes, this);
    // closed() comes from a peer disconnect or from drop(); either way the link is signed out and
    // deleted later.
    connect(link, &HubLink::closed, this, [this, link] { onClosed(link); });
}

void ImHub::onClosed(HubLink* link)
{
    signOut(link);
    // deleteLater is used because closed() may be emitted from inside the link's own handlers.
    link->deleteLater();
}

void ImHub::logout(HubLink* link, qint64 id, const QJsonObject&)
{
    signOut(link);
    link->reply(id, hubcode::kOk);
}

void ImHub::login(HubLink* link, qint64 id, const QJsonObject& args)
{
    const SignInCheck check = checkSignIn(m_txSign, args, nowMs() / 1000);
    // An expired signature is both pushed as an event and answered with its code, so the client
    // can tell it from a forged one.
    if (check.code == signincode::kSignatureExpired) {
        link->event(QLatin1String(imWire::event::kSignatureExpired));
        return link->reply(id, check.code);
    }
    if (check.code != hubcode::kOk)
        return link->reply(id, check.code);
    // When the same user signs in again on the same link, only the expiry timer moves to the new
    // signature's time.
    if (link->uid == check.uid) {
        armExpiry(link, check.expiresAtSeconds);
        return link->reply(id, imcode::kAlreadySignedIn);
    }
    // A link switching users first leaves the old user's groups.
    if (link->uid != 0)
        signOut(link);
    // A different link holding this uid is displaced. Its uid is zeroed first, so the signOut run
    // on its later close returns early and leaves the groups with the new link.
    if (HubLink* older = m_online.value(check.uid)) {
        // The account's groups stay: the account is still online, here.
        older->event(QLatin1String(imWire::event::kForceOffline));
        delete m_expiry.take(older);
        older->uid = 0;
        older->close(HubLink::kCloseReplaced, QStringLiteral("signed in elsewhere"));
    }
    link->uid = check.uid;
    // insert replaces the older entry, so m_online always names the newest link.
    m_online.insert(check.uid, link);
    armExpiry(link, check.expiresAtSeconds);
    link->reply(id, hubcode::kOk);
}

// Ends the session of the uid's online link at once, as if its signature had run out. Returns
// false when the uid has no link online.
bool ImHub::expireSignature(qint64 uid)
{
    HubLink* link = m_online.value(uid);
    if (!link)
        return false;
    link->event(QLatin1String(imWire::event::kSignatureExpired));
    signOut(link);
    return true;
}

void ImHub::armExpiry(HubLink* link, qint64 expiresAtSeconds)
{
    // There is one timer per link, parented to the link so it dies with it; m_expiry[link] starts
    // as null and is filled here.
    QTimer*& timer = m_expiry[link];
    if (!timer) {
        timer = new QTimer(link);
        timer->setSingleShot(true);
    }
    // Old connections are removed, so re-arming never leaves two handlers on one timer.
    timer->disconnect();
    // The wait is clamped to 0..kMaxTimerMs. A signature expiring in 48 h waits 24 h, and the
    // handler then finds time left and arms again; a time already past fires at once.
    const qint64 remaining = std::clamp<qint64>(expiresAtSeconds * 1000 - nowMs(), 0, kMaxTimerMs);
    connect(timer, &QTimer::timeout, this, [this, link, expiresAtSeconds] {
        if (expiresAtSeconds * 1000 > nowMs())
            return armExpiry(link, expiresAtSeconds);
        link->event(QLatin1String(imWire::event::kSignatureExpired));
        signOut(link);
    });
    // The int cast is exact because remaining is at most kMaxTimerMs, which is 86,400,000.
    timer->start(int(remaining));
}

void ImHub::signOut(HubLink* link)
{
    // The timer goes in every case, even for a link that is no longer the uid's current one.
    delete m_expiry.take(link);
    const qint64 uid = link->uid;
    link->uid = 0;
    // A replaced link must not take the groups of the uid's newer link with it.
    if (uid == 0 || m_online.value(uid) != link)
        return;
    m_online.remove(uid);
    // take() removes the whole set before the loop, so removeMember finds no entry for this uid
    // and only leaves each group and tells the others.
    const QSet<QString> groups = m_groupsOf.take(uid);
    for (const QString& groupId : groups) {
        auto it = m_groups.find(groupId);
        if (it != m_groups.end())
            removeMember(groupId, *it, uid);
    }
}

void ImHub::addMember(const QString& groupId, Group& group, qint64 uid)
{
    // joinedSeconds is wall time, while order is a counter that keeps members in join order even
    // within one second.
    Member member{nowMs() / 1000, ++m_joinOrder};
    group.members.emplace(uid, member);
    m_groupsOf[uid].insert(groupId);
    // Every other member hears of the join; the joiner itself is skipped.
    broadcast(group, uid,
              HubLink::encodeEvent(QLatin1String(imWire::event::kMemberUpdate),
                                   {{"groupId", groupId}, {"tip", imWire::tip::kJoin}, {"members", QJsonArray{memberJson(uid, member)}}}));
}

void ImHub::removeMember(const QString& groupId, Group& group, qint64 uid)
{
    auto it = group.members.find(uid);
    if (it == group.members.end())
        return;
    // The member's JSON is built before erasing because it needs the join time.
    const QJsonObject left = memberJson(uid, it->second);
    group.members.erase(it);
    auto groups = m_groupsOf.find(uid);
    if (groups != m_groupsOf.end()) {
        groups->remove(groupId);
        if (groups->isEmpty())
            m_groupsOf.erase(groups);
    }
    broadcast(group, uid,
              HubLink::encodeEvent(QLatin1String(imWire::event::kMemberUpdate),
                                   {{"groupId", groupId}, {"tip", imWire::tip::kQuit}, {"members", QJsonArray{left}}}));
}

void ImHub::broadcast(const Group& group, qint64 except, const QString& text)
{
    // The frame is encoded once and the same bytes go to each member; members with no online link
    // are skipped.
    const QByteArray frame = HubLink::textFrame(text);
    for (const auto& [uid, member] : group.members) {
        if (uid == except)
            continue;
        if (HubLink* link = m_online.value(uid))
            link->sendTextFrame(frame);
    }
}

QString ImHub::nameCard(qint64 uid)
{
    // A user with no row gets an empty name card.
    const auto row = m_db.row(QStringLiteral("SELECT nickname FROM users WHERE id = ?"), {uid});
    return row ? row->value("nickname").toString() : QString();
}

QJsonObject ImHub::memberJson(qint64 uid, const Member& member)
{
    // The uid is sent as text.
    return {{"member", QString::number(uid)}, {"joinTime", member.joinedSeconds}, {"nameCard", nameCard(uid)}};
}

void ImHub::createGroup(HubLink* link, qint64 id, const QJsonObject& args)
{
    const QString groupId = hubargs::text(args, "groupId");
    // Only kGroupTypeAVChatRoom groups can be made, and only with a non-empty id no longer than
    // kMaxGroupIdLength.
    if (groupId.isEmpty() || groupId.size() > imWire::kMaxGroupIdLength
        || hubargs::text(args, "groupType") != QLatin1String(imWire::kGroupTypeAVChatRoom))
        return link->reply(id, imcode::kInvalidParameter);
    auto existing = m_groups.find(groupId);
    if (existing != m_groups.end()) {
        // Only the owner may reclaim an existing group; anyone else gets kGroupIdUsedByOther.
        if (existing->owner != link->uid)
            return link->reply(id, imcode::kGroupIdUsedByOther);
        // The host comes back to the group it kept: it is a member again.
        if (!existing->members.count(link->uid))
            addMember(groupId, *existing, link->uid);
        return link->reply(id, imcode::kGroupIdUsedBySelf);
    }
    const auto roomId = backendRoomId(groupId);
    // A new group must match a backend room owned by the caller; a non-numeric id counts as no
    // room.
    const auto room = roomId ? m_db.row(QStringLiteral("SELECT uid FROM rooms WHERE id = ?"), {*roomId}) : std::nullopt;
    if (!room)
        return link->reply(id, imcode::kNoSuchRoom);
    if (room->value("uid").toLongLong() != link->uid)
        return link->reply(id, imcode::kGroupIdUsedByOther);
    Group& group = m_groups[groupId];
    group.owner = link->uid;
    // The name is cut to kMaxGroupIdLength characters.
    group.name = hubargs::text(args, "groupName").left(imWire::kMaxGroupIdLength);
    // INSERT OR REPLACE revives a row that an earlier deleteGroup left dismissed under the same
    // id.
    m_db.exec(QStringLiteral("INSERT OR REPLACE INTO chat_groups(id, owner, name, dismissed) VALUES(?, ?, ?, 0)"),
              {groupId, group.owner, group.name});
    addMember(groupId, group, link->uid);
    link->reply(id, hubcode::kOk);
}

void ImHub::joinGroup(HubLink* link, qint64 id, const QJsonObject& args)
{
    const QString groupId = hubargs::text(args, "groupId");
    auto it = m_groups.find(groupId);
    if (it == m_groups.end())
        return link->reply(id, imcode::kGroupNotFound);
    // Joining twice is answered kOk without a second join event.
    if (!it->members.count(link->uid))
        addMember(groupId, *it, link->uid);
    link->reply(id, hubcode::kOk);
}

void ImHub::quitGroup(HubLink* link, qint64 id, const QJsonObject& args)
{
    const QString groupId = hubargs::text(args, "groupId");
    auto it = m_groups.find(groupId);
    if (it == m_groups.end())
        return link->reply(id, imcode::kGroupNotFound);
    // Only a current member can quit.
    if (!it->members.count(link->uid))
        return link->reply(id, imcode::kNotAllowed);
    removeMember(groupId, *it, link->uid);
    link->reply(id, hubcode::kOk);
}

void ImHub::deleteGroup(HubLink* link, qint64 id, const QJsonObject& args)
{
    const QString groupId = hubargs::text(args, "groupId");
    auto it = m_groups.find(groupId);
    if (it == m_groups.end())
        return link->reply(id, imcode::kGroupNotFound);
    if (it->owner != link->uid)
        return link->reply(id, imcode::kNotAllowed);
    // The group is copied before it is erased, so its members can still be told.
    const Group group = *it;
    m_groups.erase(it);
    m_db.exec(QStringLiteral("UPDATE chat_groups SET dismissed = 1 WHERE id = ?"), {groupId});
    // Members lose the group from m_groupsOf, but no quit events go out; the dismissal notice
    // takes their place.
    for (const auto& [uid, member] : group.members) {
        auto groups = m_groupsOf.find(uid);
        if (groups != m_groupsOf.end()) {
            groups->remove(groupId);
            if (groups->isEmpty())
                m_groupsOf.erase(groups);
        }
    }
    // The owner gets its answer before the notice goes to every other member.
    link->reply(id, hubcode::kOk);
    const QJsonObject notice{{"msgId", QStringLiteral("s%1").arg(++m_messageSeq)},
                             {"time", nowMs()},
                             {"sender", QString()},
                             {"conversation", QStringLiteral("system")},
                             {"elements", QJsonArray{QJsonObject{{"type", QStringLiteral("groupSystem")},
                                                                 {"kind", imWire::kGroupSystemDismissed},
                                                                 {"groupId", groupId}}}}};
    broadcast(group, link->uid, HubLink::encodeEvent(QLatin1String(imWire::event::kMessage), notice));
}

void ImHub::groupInfo(HubLink* link, qint64 id, const QJsonObject& args)
{
    const QJsonValue ids = args.value(QLatin1String("groupIds"));
    // A query may carry at most kMaxGroupsPerQuery ids. Ids that are not text, or name no known
    // group, are left out of the answer rather than refused.
    if (!ids.isArray() || ids.toArray().size() > imWire::kMaxGroupsPerQuery)
        return link->reply(id, imcode::kInvalidParameter);
    QJsonArray groups;
    for (const QJsonValue& value : ids.toArray()) {
        const auto it = m_groups.constFind(value.toString());
        if (value.isString() && it != m_groups.constEnd())
            groups.append(QJsonObject{{"groupId", value.toString()}, {"memberNum", qint64(it->members.size())}});
    }
    link->reply(id, hubcode::kOk, {{"groups", groups}});
}

void ImHub::groupMembers(HubLink* link, qint64 id, const QJsonObject& args)
{
    const QString groupId = hubargs::text(args, "groupId");
    const auto it = m_groups.constFind(groupId);
    if (it == m_groups.constEnd())
        return link->reply(id, imcode::kGroupNotFound);
    // The owner may list the members even when it is not a member itself.
    if (it->owner != link->uid && !it->members.count(link->uid))
        return link->reply(id, imcode::kNotAllowed);
    // With no nextSeq, listing starts at 0; a nextSeq that is not a whole number of at least 0 is
    // refused.
    const auto offset = args.contains(QLatin1String("nextSeq"))
        ? hubargs::integer(args, "nextSeq", 0, std::numeric_limits<qint64>::max())
        : std::optional<qint64>(0);
    if (!offset)
        return link->reply(id, imcode::kInvalidParameter);
    std::vector<std::pair<qint64, Member>> ordered(it->members.begin(), it->members.end());
    // Members are stored by uid, so sorting by join order gives stable pages.
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
    QJsonArray members;
    // If the page size were 10 with 25 members, offsets 0, 10 and 20 would give 10, 10 and 5
    // members with nextSeq 10, 20 and 0. An offset past the end gives an empty page and 0.
    const qint64 first = std::min<qint64>(*offset, qint64(ordered.size()));
    const qint64 end = std::min<qint64>(first + imWire::kMembersPageSize, qint64(ordered.size()));
    for (qint64 i = first; i < end; ++i)
        members.append(memberJson(ordered[size_t(i)].first, ordered[size_t(i)].second));
    const qint64 next = end < qint64(ordered.size()) ? end : 0;
    link->reply(id, hubcode::kOk, {{"nextSeq", next}, {"members", members}});
}

void ImHub::send(HubLink* link, qint64 id, const QJsonObject& args)
{
    const QString groupId = hubargs::text(args, "groupId");
    const QJsonValue elementsValue = args.value(QLatin1String("elements"));
    if (!elementsValue.isArray() || elementsValue.toArray().isEmpty() || elementsValue.toArray().size() > imWire::kMaxElements)
        return link->reply(id, imcode::kInvalidParameter);
    // Only what was checked goes out: the sender and everything else of the
    // request are the hub's, never the client's.
    QList<std::optional<QString>> texts;
    // texts keeps the element order, with a null entry for each custom element; those bytes sit in
    // customData in the same order.
    QList<QByteArray> customData;
    qsizetype bytes = 0;
    for (const QJsonValue& value : elementsValue.toArray()) {
        const QJsonObject element = value.toObject();
        const QString type = hubargs::text(element, "type");
        if (type == QLatin1String("text") && element.value(QLatin1String("text")).isString()) {
            texts.append(element.value(QLatin1String("text")).toString());
            bytes += texts.last()->toUtf8().size();
        } else if (type == QLatin1String("custom") && element.value(QLatin1String("data")).isString()) {
            const QString data = element.value(QLatin1String("data")).toString();
            // Custom data must be strict Base64; any decoding error refuses the whole message.
            const auto decoded = QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return link->reply(id, imcode::kInvalidParameter);
            bytes += decoded.decoded.size();
            texts.append(std::nullopt);
            customData.append(decoded.decoded);
        } else {
            return link->reply(id, imcode::kInvalidParameter);
        }
    }
    // The limit counts the UTF-8 bytes of the text plus the decoded custom bytes.
    if (bytes > imWire::kMaxMessageBytes)
        return link->reply(id, imcode::kMessageTooLong);
    const auto it = m_groups.constFind(groupId);
    if (it == m_groups.constEnd())
        return link->reply(id, imcode::kGroupNotFound);
    if (it->owner != link->uid && !it->members.count(link->uid))
        return link->reply(id, imcode::kNotAllowed);
    // Names, avatars and gifts are the service's word, not the sender's.
    const auto stamped = m_roomMessages.stamp(link->uid, backendRoomId(groupId), customData);
    if (!stamped)
        return link->reply(id, imcode::kNotAllowed);
    QJsonArray elements;
    qsizetype nextCustom = 0;
    // Elements are rebuilt in the sender's order: text as sent, and custom from the stamped data,
    // encoded as Base64 again.
    for (const std::optional<QString>& text : texts) {
        if (text)
            elements.append(QJsonObject{{"type", "text"}, {"text", *text}});
        else
            elements.append(QJsonObject{{"type", "custom"}, {"data", QString::fromLatin1((*stamped)[nextCustom++].toBase64())}});
    }
    // Message ids share a counter with the dismissal notices ("s" prefix), so no two ids repeat in
    // one run.
    const QString msgId = QStringLiteral("m%1").arg(++m_messageSeq);
    const qint64 time = nowMs();
    const QString sender = QString::number(link->uid);
    // The sender gets the id, time and sender in its reply and is left out of the broadcast.
    link->reply(id, hubcode::kOk, {{"msgId", msgId}, {"time", time}, {"sender", sender}});
    broadcast(*it, link->uid,
              HubLink::encodeEvent(QLatin1String(imWire::event::kMessage), {{"msgId", msgId},
                                                               {"time", time},
                                                               {"sender", sender},
                                                               {"conversation", QStringLiteral("group")},
                                                               {"groupId", groupId},
                                                               {"elements", elements}}));
}

} // namespace devserver
