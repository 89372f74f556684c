#pragma once
// One API request as an endpoint sees it: its decoded fields and file parts
// and the user its session token belongs to. The typed readers refuse
// missing or malformed values with an ApiError (bad input).
#include "devserver/Multipart.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <optional>

namespace devserver {

class ApiRequest {
public:
    static constexpr int kDefaultMaxText = 256;

    ApiRequest(QString path, QHash<QString, QString> fields, QList<MultipartPart> files, QByteArray token,
               qint64 user, QString clientAddress = {}, QByteArray deviceKey = {});

    // The client's address as limits per address count it: an IPv4 address
    // written as IPv6 counts as the IPv4 one.
    static QString addressText(const QHostAddress& address);

    const QString& path() const { return m_path; }
    const QByteArray& token() const { return m_token; }
    // The signed-in user, 0 when the request carried no live session.
    qint64 user() const { return m_user; }
    const QString& clientAddress() const { return m_clientAddress; }
    // The "x-device-key" header: what the client got at its last sign-in.
    const QByteArray& deviceKey() const { return m_deviceKey; }

    bool has(const QString& name) const { return m_fields.contains(name); }
    QString text(const QString& name, int maxLength = kDefaultMaxText) const;
    std::optional<QString> optionalText(const QString& name, int maxLength = kDefaultMaxText) const;
    qint64 integer(const QString& name) const;
    std::optional<qint64> optionalInteger(const QString& name) const;
    double number(const QString& name) const;

    // The file parts sent under a field name, in order.
    QList<MultipartPart> files(const QString& name) const;
    // Refuses file parts under any other field name.
    void acceptFilesOnly(const QStringList& names) const;

    // Refuses the request unless the id names the signed-in user: the acting
    // user always comes from the session, never from a parameter.
    void requireSelf(qint64 id, const QString& field) const;

private:
    QString m_path;
    QHash<QString, QString> m_fields;
    QList<MultipartPart> m_files;
    QByteArray m_token;
    qint64 m_user = 0;
    QString m_clientAddress;
    QByteArray m_deviceKey;
};

} // namespace devserver
