/*
 * Builds BLHttpError values. make pairs a code with its localised text. badStatus describes an
 * HTTP status outside 200-299 using the server's reason phrase. fromReply maps the Qt transport
 * error of a finished reply to the platform-style code.
 */
#include "BLCore/BLHttpError.h"

#include <QNetworkReply>

#include "BLCore/BLLocalization.h"

namespace {

// Codes that have no case here, BadURL and BadServerResponse among them, get the unknown-error
// text. badStatus then replaces that text with its own.
QString descriptionForCode(int code)
{
    switch (code) {
    case BLHttpError::Cancelled:
        return BLLocalizedString(QStringLiteral("已取消"));
    case BLHttpError::TimedOut:
        return BLLocalizedString(QStringLiteral("请求超时。"));
    case BLHttpError::UnsupportedURL:
        return BLLocalizedString(QStringLiteral("不支持的URL"));
    case BLHttpError::CannotFindHost:
        return BLLocalizedString(QStringLiteral("未能找到使用指定主机名的服务器。"));
    case BLHttpError::CannotConnectToHost:
        return BLLocalizedString(QStringLiteral("未能连接到服务器。"));
    case BLHttpError::NetworkConnectionLost:
        return BLLocalizedString(QStringLiteral("网络连接已中断。"));
    case BLHttpError::ResourceUnavailable:
        return BLLocalizedString(QStringLiteral("网络繁忙，请稍后再试。"));
    case BLHttpError::NotConnectedToInternet:
        return BLLocalizedString(QStringLiteral("似乎已断开与互联网的连接。"));
    case BLHttpError::SecureConnectionRequired:
        return BLLocalizedString(QStringLiteral("由于应用传输安全策略要求使用安全连接，因此无法载入资源。"));
    case BLHttpError::SecureConnectionFailed:
        return BLLocalizedString(QStringLiteral("发生了SSL错误，无法建立与该服务器的安全连接。"));
    case BLHttpError::DataLengthExceedsMaximum:
        return BLLocalizedString(QStringLiteral("资源超过最大大小。"));
    default:
        return BLLocalizedString(QStringLiteral("未知错误"));
    }
}

} // namespace

BLHttpError BLHttpError::make(int code)
{
    // httpStatus stays 0 because no HTTP status is involved in these failures.
    return BLHttpError{code, descriptionForCode(code), 0};
}

BLHttpError BLHttpError::badStatus(int status, const QString& reason)
{
    // For example, status 503 with the reason "Service Unavailable" fills the localised failure
    // text with "Service Unavailable (503)". An empty reason puts "-" in its place.
    BLHttpError error;
    error.code = BadServerResponse;
    error.httpStatus = status;
    // One substitution: a "%2" in the server's reason phrase stays text.
    error.localizedDescription = BLLocalizedString(QStringLiteral("请求失败：%1 (%2)"))
                                     .arg(reason.isEmpty() ? QStringLiteral("-") : reason, QString::number(status));
    return error;
}

BLHttpError BLHttpError::fromReply(const QNetworkReply& reply)
{
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return make(CannotConnectToHost);
    case QNetworkReply::HostNotFoundError:
        return make(CannotFindHost);
    case QNetworkReply::RemoteHostClosedError:
        return make(NetworkConnectionLost);
    case QNetworkReply::TimeoutError:
        return make(TimedOut);
    case QNetworkReply::OperationCanceledError:
        return make(Cancelled);
    case QNetworkReply::SslHandshakeFailedError:
        return make(SecureConnectionFailed);
    // A session failure and a temporary network failure both read as having no internet
    // connection.
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return make(NotConnectedToInternet);
    case QNetworkReply::ProtocolUnknownError:
        return make(UnsupportedURL);
    default:
        break;
    }
    // Every other Qt error, including the HTTP-level ones, becomes Unknown. Qt's own error text
    // replaces the generic description whenever Qt gives one.
    BLHttpError error = make(Unknown);
    if (!reply.errorString().isEmpty())
        error.localizedDescription = reply.errorString();
    return error;
}
