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
// An answer body: JSON with its secret entries masked, other text cut.
QString answerBody(const QByteArray& body);
// The same for a body already parsed into `document` (null when it is not
// JSON), so that an answer is parsed once for the log and the caller.
QString answerBody(const QByteArray& body, const QJsonDocument& document);
// Answer header fields with the token header masked.
QString headerFields(const QList<QNetworkReply::RawHeaderPair>& headers);
// A GET address whose query may carry request parameters.
QString address(const QString& url);

} // namespace BLHttpLog
