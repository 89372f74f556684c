#pragma once
// The parameters of one API request: the plain fields (strings and numbers,
// sent in the query, the form or as multipart fields) and, for an upload,
// the file parts, which callers list under the parameter "multipartFile".
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

#include "BLCore/BLHttpUploadModel.h"

struct BLHttpRequestData {
    static constexpr const char* kMultipartFileKey = "multipartFile";

    QJsonObject fields;
    QList<BLHttpUploadModel> multipartFile;
    // The session token to send instead of the stored one, fixed when the
    // caller started the request (the exchange itself begins a moment
    // later, on the main queue); empty: no token. Unset: the stored token.
    std::optional<QString> accessToken;
    // Further request headers (a secret may be among them: never logged).
    QList<QPair<QByteArray, QByteArray>> headers;

    BLHttpRequestData() = default;
    BLHttpRequestData(QJsonObject fields) : fields(std::move(fields)) {}
    BLHttpRequestData(QJsonObject fields, QList<BLHttpUploadModel> parts)
        : fields(std::move(fields)), multipartFile(std::move(parts))
    {
    }
};
