#pragma once
// What the HTTP layer may write to the log about a request or an answer.
// Secrets (session token, service signature, SMS code, store receipt,
// social access tokens) are replaced by a presence mark and a short digest,
// and long bodies are cut.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkReply>
#include <QString>

namespace BLHttpLog {

// Request parameters ("code" there is the SMS code).
QString requestFields(const QJsonObject& fields);
// An answer body as it came, cut, with the value of every secret key
// masked (JSON or not). It is not parsed: only what the log keeps is read.
QString answerBody(const QByteArray& body);
// Answer header fields with the token header masked.
QString headerFields(const QList<QNetworkReply::RawHeaderPair>& headers);
// A GET address whose query may carry request parameters.
QString address(const QString& url);

} // namespace BLHttpLog
