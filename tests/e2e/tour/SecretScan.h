#pragma once
// Looks through what a run wrote to its logs (the processes' output and the
// log files in the clients' profiles) for what must never be there: a
// session token, the real-time signature ("txSign"), an SMS code, a store
// receipt, a missing asset. Each finding names the log and the line.
//
//   e2etest::SecretScan scan;
//   scan.addSecret(token);
//   scan.addText(QStringLiteral("client A"), client.standardError());
//   scan.addLogFolder(QStringLiteral("A's profile"), client.profileDir());
//   EXPECT_TRUE(scan.findings().isEmpty()) << scan.findings().join('\n').toStdString();
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace e2etest {

class SecretScan {
public:
    // The SMS code every number accepts.
    explicit SecretScan(QString smsCode);

    void addSecret(const QByteArray& secret);
    void addText(const QString& source, const QString& text);
    // Every file under the folder whose path names a log.
    void addLogFolder(const QString& source, const QString& folder);

    QStringList findings() const;

private:
    QString m_smsCode;
    QList<QByteArray> m_secrets;
    QList<QPair<QString, QString>> m_texts;
};

} // namespace e2etest
