/*
 * Reads and creates user rows, and renders them as JSON for one viewer. The shared select
 * statement adds each user's counts of visible rooms, follows made and followers, and whether the
 * viewer follows that user, with the viewer's id bound first. json(uid, viewer) runs that
 * statement for one id and hands the row to the row overload, which shows gold and the phone
 * number only to the user themself. Sign-in goes through a phone lookup or insert, or through a
 * Weibo token matched by its digest and then signInWeibo, which finds or creates the user in one
 * transaction.
 */
#include "devserver/Users.h"

#include "devserver/ApiError.h"
#include "devserver/Clock.h"
#include "devserver/Database.h"
#include "devserver/PublicUrls.h"
#include "devserver/Sessions.h"

namespace devserver {

namespace {

// The single placeholder in the is_followed test is the first bind of every statement built from
// this text, so the viewer's id must always come before the caller's binds; hidden rooms are left
// out of room_number.
const QString kSelect = QStringLiteral(
    "SELECT u.*,"
    " (SELECT COUNT(*) FROM rooms r WHERE r.uid = u.id AND r.hidden = 0) AS room_number,"
    " (SELECT COUNT(*) FROM follows f WHERE f.from_uid = u.id) AS concern_number,"
    " (SELECT COUNT(*) FROM follows f WHERE f.to_uid = u.id) AS follower_number,"
    " EXISTS(SELECT 1 FROM follows f WHERE f.from_uid = ? AND f.to_uid = u.id) AS is_followed"
    " FROM users u ");

} // namespace

Users::Users(Database& db, const PublicUrls& urls) : m_db(db), m_urls(urls) {}

bool Users::exists(qint64 uid)
{
    // An id of zero or below counts as absent without any query being run.
    return uid > 0 && m_db.integer("SELECT COUNT(*) FROM users WHERE id = ?", {uid}) > 0;
}

void Users::requireExists(qint64 uid)
{
    if (!exists(uid))
        throw ApiError(Code::NotFound, QStringLiteral("用户不存在"));
}

bool Users::isAnchor(qint64 uid)
{
    return m_db.integer("SELECT is_anchor FROM users WHERE id = ?", {uid}) != 0;
}

// For example, select(7, "WHERE u.id = ?", {3}) binds {7, 3}: 7 fills the is_followed test and 3
// fills the tail.
QList<QVariantMap> Users::select(qint64 viewer, const QString& tail, const QVariantList& binds)
{
    return m_db.rows(kSelect + tail, QVariantList{viewer} + binds);
}

QJsonObject Users::json(qint64 uid, qint64 viewer)
{
    const QList<QVariantMap> found = select(viewer, "WHERE u.id = ?", {uid});
    if (found.isEmpty())
        throw ApiError(Code::NotFound, QStringLiteral("用户不存在"));
    return json(found.first(), viewer);
}

QJsonObject Users::json(const QVariantMap& row, qint64 viewer) const
{
    const qint64 id = row.value("id").toLongLong();
    // This flag decides the private fields: anyone other than the user sees gold as 0 and gets no
    // cellphone key.
    const bool own = id == viewer;
    const QString nickname = row.value("nickname").toString();
    QJsonObject statistics{
        {"diamondNumber", row.value("diamond").toLongLong()},
        {"gold", own ? row.value("gold").toLongLong() : 0},
        {"roomNumber", row.value("room_number").toLongLong()},
        {"concernNumber", row.value("concern_number").toLongLong()},
        {"followerNumber", row.value("follower_number").toLongLong()},
    };
    QJsonObject user{
        {"id", id},
        {"nickname", nickname},
        {"headPortraitUrl", m_urls.file(row.value("head").toString())},
        {"introduction", row.value("introduction").toString()},
        {"gender", row.value("gender").toLongLong()},
        {"source", row.value("source").toLongLong()},
        {"thirdNickname", row.value("third_nickname").toString()},
        {"thirdHeadPortraitUrl", row.value("third_head").toString()},
        {"status", row.value("status").toLongLong() != 0},
        {"isAnchor", row.value("is_anchor").toLongLong() != 0},
        {"isFollowed", row.value("is_followed").toLongLong() != 0},
        {"isNicknameSet", !nickname.isEmpty()},
        {"statisticInfo", statistics},
    };
    // The outerId key appears only when the row stores an outer id, which signInWeibo sets.
    if (!row.value("outer_id").isNull())
        user.insert("outerId", row.value("outer_id").toString());
    if (own && !row.value("cellphone").isNull())
        user.insert("cellphone", row.value("cellphone").toString());
    return user;
}

std::optional<qint64> Users::byPhone(const QString& mobile)
{
    const auto found = m_db.row("SELECT id FROM users WHERE cellphone = ?", {mobile});
    if (!found)
        return std::nullopt;
    return found->value("id").toLongLong();
}

qint64 Users::createPhoneUser(const QString& mobile)
{
    // A phone user starts with no nickname, so its JSON reports isNicknameSet false until a
    // nickname is stored.
    return m_db.exec("INSERT INTO users(cellphone, source, created_ms) VALUES(?, ?, ?)",
                     {mobile, int(Source::Phone), nowMs()})
        .lastInsertId;
}

QVariantMap Users::weiboIdentity(const QString& accessToken)
{
    // The token is matched by its digest rather than its text, and only while expires_ms is still
    // later than now.
    const auto identity =
        m_db.row("SELECT weibo_uid, nickname, avatar FROM weibo_tokens WHERE token_hash = ? AND expires_ms > ?",
                 {QString::fromLatin1(Sessions::digest(accessToken.toUtf8())), nowMs()});
    if (!identity)
        throw ApiError(Code::Forbidden, QStringLiteral("微博授权无效，请重新授权"));
    return *identity;
}

QString Users::avatarFile(qint64 uid)
{
    const auto row = m_db.row("SELECT head FROM users WHERE id = ?", {uid});
    return row ? row->value("head").toString() : QString();
}

qint64 Users::signInWeibo(const QString& weiboUid, const QString& nickname, const QString& avatar)
{
    // The lookup and the update or insert run in one transaction. For a known Weibo uid, only the
    // third-party name and avatar are refreshed and the user's own nickname is kept. A new user
    // gets the Weibo name as both nickname and third_nickname, so isNicknameSet is true from the
    // start.
    return m_db.transaction([&] {
        const auto found = m_db.row("SELECT id FROM users WHERE outer_id = ?", {weiboUid});
        if (found) {
            const qint64 id = found->value("id").toLongLong();
            m_db.exec("UPDATE users SET third_nickname = ?, third_head = ? WHERE id = ?", {nickname, avatar, id});
            return id;
        }
        return m_db
            .exec("INSERT INTO users(outer_id, nickname, third_nickname, third_head, source, created_ms)"
                  " VALUES(?, ?, ?, ?, ?, ?)",
                  {weiboUid, nickname, nickname, avatar, int(Source::Weibo), nowMs()})
            .lastInsertId;
    });
}

} // namespace devserver
