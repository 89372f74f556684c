/*
 * Out-of-line helpers for answer handling: main-thread dispatch for class operations, and the
 * shape tests and messages on answer bodies.
 */
#include "BLBusiness/Services/BLServiceSupport.h"

#include "BLCore/NSObject+BL.h"

namespace BLServiceSupport {

BLAPIManager::Callback answerOnMain(std::function<void(const BLAPIResult& result)> handle)
{
    return [handle = std::move(handle)](const BLAPIResult& result) {
        // The result is captured by value, so the task holds its own copy whenever it runs.
        platform::dispatch::onMain([handle, result] { handle(result); });
    };
}

std::optional<QJsonObject> dictionaryBody(const BLAPIResult& result)
{
    // A failed result gives no body even when its data is a dictionary.
    if (!result.isSucceeded() || !BLObject::isValidDictionary(result.data()))
        return std::nullopt;
    return result.data().toObject();
}

QString failureMessage(const BLAPIResult& result)
{
    return result.isSucceeded() ? QString() : result.message();
}

QString unusableAnswerMessage(const BLAPIResult& result)
{
    return result.isSucceeded() ? BLAPIResult::dataTypeErrorString() : result.message();
}

QJsonArray dataArray(const QJsonObject& body)
{
    return BLDictionary::arrayForKey(body, QStringLiteral("data")).value_or(QJsonArray());
}

} // namespace BLServiceSupport
