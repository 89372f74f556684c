#pragma once
// The parameters of one API request: the plain fields (strings and numbers,
// sent in the query, the form or as multipart fields) and, for an upload,
// the file parts that the design files under "multipartFile".
#include <QJsonObject>
#include <QList>

#include "BLCore/BLHttpUploadModel.h"

struct BLHttpRequestData {
    static constexpr const char* kMultipartFileKey = "multipartFile";

    QJsonObject fields;
    QList<BLHttpUploadModel> multipartFile;

    BLHttpRequestData() = default;
    BLHttpRequestData(QJsonObject fields) : fields(std::move(fields)) {}
    BLHttpRequestData(QJsonObject fields, QList<BLHttpUploadModel> parts)
        : fields(std::move(fields)), multipartFile(std::move(parts))
    {
    }
};
