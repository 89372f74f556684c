// Answers of the API as the network may deliver them: not JSON, empty,
// arrays, wrong types, nulls, huge, without a header. Decoding must neither
// crash nor hang, and a header-less answer must never pass as a success.
// The feed's in-place reading must give what the document gives: it reads
// only texts QJsonDocument takes, to the same values, results and entries.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

#include "BLBusiness/API/BLAPICoreManager.h"
#include "BLBusiness/Models/BLDiscovery.h"
#include "BLCore/BLHttpLog.h"
#include "BLCore/BLHttpRequestManager.h"
#include "BLCore/BLJsonDocument.h"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkReadInPlace(const QByteArray& bytes, const QJsonDocument& document)
{
    const BLJsonDocument inPlace(bytes);
    if (inPlace.isRead()) {
        check(document.isObject() || document.isArray());
        const QJsonValue expected = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        check(inPlace.root().toJsonValue() == expected);
    }

    BLAPIResult result;
    const QList<BLDiscovery> entries = BLDiscovery::parseFeedAnswer(bytes, result);
    const std::optional<QJsonObject> json = BLHttpRequestManager::jsonObjectFromDocument(document);
    const BLAPIResult expected = json ? BLAPICoreManager::resultWithJson(*json)
                                      : BLAPICoreManager::resultWithError(BLHttpRequestManager::notJsonError());
    check(result.code() == expected.code() && result.message() == expected.message()
          && result.time() == expected.time());
    const QList<BLDiscovery> expectedEntries = json
        ? BLDiscovery::parseWithDiscoveryDictArray(
              json->value(QLatin1String("b")).toObject().value(QLatin1String("data")).toArray())
        : QList<BLDiscovery>();
    check(entries.size() == expectedEntries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        check(entries[i].toDictionary() == expectedEntries[i].toDictionary());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // Parsed once, as an arriving answer is, for the log and the decoding.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    (void)BLHttpLog::answerBody(bytes);
    checkReadInPlace(bytes, document);
    const std::optional<QJsonObject> json = BLHttpRequestManager::jsonObjectFromDocument(document);
    if (!json)
        return 0;
    const BLAPIResult result = BLAPICoreManager::resultWithJson(*json);
    const QJsonValue header = json->value(QLatin1String("h"));
    if (!header.isObject() || header.toObject().isEmpty())
        check(result.code() == BLAPIResult::kCodeNotJson && !result.isSucceeded());
    (void)result.data();
    (void)result.time();
    return 0;
}
