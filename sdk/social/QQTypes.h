#pragma once
// What the QQ bridge carries: the content of a share, the share response
// and the user-information answer of the login. Plain values.
#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace sdk::social {

struct QQContent {
    enum class Kind { Text, Image, News };
    Kind kind = Kind::Text;
    QString text;          // Text
    QByteArray data;       // Image: the picture
    QByteArray previewData;
    QString title;
    QString description;
    QString url;           // News: the page address
    quint64 cflag = 0;
};

// Content flags.
enum QQContentFlag : quint64 { QQFlagQZoneShareOnStart = 1, QQFlagQQShare = 4 };

// Codes of handing a request over.
enum QQSendResultCode {
    QQSendSuccess = 0,
    QQSendQQNotInstalled = 1,
    QQSendApiNotSupport = 2,
    QQSendMessageTypeInvalid = 3,
    QQSendMessageContentNull = 4,
    QQSendMessageContentInvalid = 5,
    QQSendAppNotRegisted = 6,
    QQSendSendFailed = -1,
};

struct QQShareResponse {
    QString result;           // "0" on success
    QString errorDescription; // empty on success
    bool hasErrorDescription = false;
};

struct QQUserInfoResponse {
    int retCode = 0;
    QString errorMsg;
    QJsonObject jsonResponse;
};

} // namespace sdk::social
