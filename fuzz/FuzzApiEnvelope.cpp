// Answers of the API as the network may deliver them: not JSON, empty,
// arrays, wrong types, nulls, huge, without a header. Decoding must neither
// crash nor hang, and a header-less answer must never pass as a success.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

#include "BLBusiness/API/BLAPICoreManager.h"
#include "BLCore/BLHttpLog.h"
#include "BLCore/BLHttpRequestManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // Parsed once, as an arriving answer is, for the log and the decoding.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    (void)BLHttpLog::answerBody(bytes, document);
    const std::optional<QJsonObject> json = BLHttpRequestManager::jsonObjectFromDocument(document);
    if (!json)
        return 0;
    const BLAPIResult result = BLAPICoreManager::resultWithJson(*json);
    const QJsonValue header = json->value(QLatin1String("h"));
    if (!header.isObject() || header.toObject().isEmpty()) {
        if (result.code() != BLAPIResult::kCodeNotJson || result.isSucceeded())
            std::abort();
    }
    (void)result.data();
    (void)result.time();
    return 0;
}
