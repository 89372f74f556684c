#pragma once
// User records and their JSON form. What a viewer sees of another user is
// the public part; the phone number and wallet show to the user alone.
#include <QJsonObject>
#include <QVariantMap>
#include <optional>

namespace devserver {

class Database;
class PublicUrls;

class Users {
public:
    enum Source { Phone = 0, Weibo = 1 };

    Users(Database& db, const PublicUrls& urls);

    bool exists(qint64 uid);
    void requireExists(qint64 uid);
    bool isAnchor(qint64 uid);

    // The user's record as `viewer` sees it; throws ApiError (not found).
    QJsonObject json(qint64 uid, qint64 viewer);
    QJsonObject json(const QVariantMap& row, qint64 viewer) const;

    // Rows with the counts and the viewer's follow mark; `tail` continues the
    // statement after "FROM users u" and its binds follow the viewer's id.
    QList<QVariantMap> select(qint64 viewer, const QString& tail, const QVariantList& binds = {});

    // The stored file name of the user's own avatar; empty when the user
    // has none or does not exist.
    QString avatarFile(qint64 uid);

    std::optional<qint64> byPhone(const QString& mobile);
    qint64 createPhoneUser(const QString& mobile);
    // The Weibo identity (weibo_uid, nickname, avatar) a live access token
    // stands for; refuses an unknown or expired token.
    QVariantMap weiboIdentity(const QString& accessToken);
    // Finds or creates the user of a Weibo identity and refreshes its
    // social-service name and avatar.
    qint64 signInWeibo(const QString& weiboUid, const QString& nickname, const QString& avatar);

private:
    Database& m_db;
    const PublicUrls& m_urls;
};

} // namespace devserver
