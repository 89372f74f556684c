/*
 * Runs each API request: asks BLAPIFilter whether it may go out, hands it to BLHttpRequestManager
 * with a read step and a decoding step, and turns the answer's header and body into a BLAPIResult.
 * The read step may run off the main thread and leaves its result in the response. The decoding
 * step reuses that result, applies the session token and device key, and answers the caller. Only
 * then does it post a token error or record the success with the filter.
 */
#include "BLBusiness/API/BLAPICoreManager.h"

#include <spdlog/spdlog.h>

#include "BLBusiness/API/BLAPIFilter.h"
#include "BLBusiness/Models/BLModelMapper.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/NSDictionary+BL.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"

namespace {

// Hops to the main thread before posting, so observers hear the notification there, whatever
// thread decoded the answer.
void postTokenError()
{
    platform::dispatch::onMain([] {
        spdlog::warn("【网络】token error, posting {}", BLAPICoreManager::kTokenErrorNotification);
        platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(BLAPICoreManager::kTokenErrorNotification));
    });
}

} // namespace

BLAPIResult BLAPICoreManager::resultWithError(const BLHttpError& error)
{
    // A null description becomes an empty string, so the result never carries a null message.
    return BLAPIResult(error.code, error.localizedDescription.isNull() ? QStringLiteral("") : error.localizedDescription);
}

BLAPIResult BLAPICoreManager::resultWithJson(const QJsonObject& json)
{
    const QJsonValue header = json.value(QLatin1String("h"));
    // A missing "h", a non-object "h" or an empty "h" gives the not-JSON error result; e.g. {"b":
    // {...}} alone is refused.
    if (!header.isObject() || header.toObject().isEmpty())
        return resultWithError(BLHttpRequestManager::notJsonError());
    const QJsonObject h = header.toObject();
    BLAPIResult result;
    result.setCode(BLDictionary::longlongForKey(h, QStringLiteral("code")));
    // The message is shown in toasts and logged: cut as any text the
    // models read.
    const QJsonValue message = h.value(QLatin1String("msg"));
    // A non-string "msg" leaves the message unset.
    if (message.isString()) {
        QString text;
        BLModelMapper::readValue(text, message);
        result.setMessage(text);
    }
    result.setTime(double(BLDictionary::longlongForKey(h, QStringLiteral("time"))));
    result.setData(json.value(QLatin1String("b")));
    return result;
}

QString BLAPICoreManager::requestWithHttpMethod(BLHttpMethod method, bool isForceToLoad, const QString& passKey,
                                                const BLHttpRequestData& requestData, ResultBlock resultBlock,
                                                BLAPIRequestOptions options)
{
    if (!BLAPIFilter::instance().checkIfNeedStartRequestWithPassKey(passKey, isForceToLoad)) {
        spdlog::info("【网络】request {} held back by the filter", passKey.toStdString());
        if (resultBlock)
            resultBlock(BLAPIResult(BLAPIResult::kCodeFilterRefused, QStringLiteral("")));
        return QStringLiteral("");
    }
    // Reading the answer may run on a worker (a large one); what follows it,
    // on the main thread, where the caller hears.
    BLHttpStartOptions startOptions;
    startOptions.readsBody = bool(options.readAnswer);
    // Runs where the body is read and parks its result in response.read as a std::any, so the step
    // below need not decode again.
    startOptions.read = [options](const BLHttpResponse& response) { return std::any(resultWithResponse(response, options)); };
    auto decode = [passKey, options, resultBlock = std::move(resultBlock)](const BLHttpResponse& response) {
        const BLAPIResult* read = std::any_cast<BLAPIResult>(&response.read);
        // Decodes here instead when response.read holds no BLAPIResult.
        const BLAPIResult result = read ? *read : resultWithResponse(response, options);
        // The token is stored before the caller hears, so a login's callback already sees the new
        // session.
        if (options.adoptsSessionToken && result.isSucceeded() && !response.answerAccessToken.isEmpty())
            BLUserInfo::saveAccessToken(response.answerAccessToken);
        if (options.adoptDeviceKey && result.isSucceeded() && !response.answerDeviceKey.isEmpty())
            options.adoptDeviceKey(response.answerDeviceKey);
        if (resultBlock)
            resultBlock(result);
        // These follow the caller's block: a token error is announced after the caller handled it,
        // and only successes are recorded with the filter.
        if (result.code() == BLAPIResult::kCodeTokenError)
            postTokenError();
        else if (result.isSucceeded())
            BLAPIFilter::instance().checkAndSaveLoacalDataWithPassKey(passKey);
    };
    return BLHttpRequestManager::instance().startWithHttpMethod(method, passKey, requestData, std::move(decode),
                                                               startOptions);
}

BLAPIResult BLAPICoreManager::resultWithResponse(const BLHttpResponse& response, const BLAPIRequestOptions& options)
{
    // Without a reader, a response with no decoded JSON is the not-JSON error. With a reader, the
    // raw body goes to the reader even when no JSON was made.
    if (response.error || (!options.readAnswer && !response.json))
        return resultWithError(response.error.value_or(BLHttpRequestManager::notJsonError()));
    return options.readAnswer ? options.readAnswer(response.body) : resultWithJson(*response.json);
}

void BLAPICoreManager::stopRequestWithRequestId(const QString& requestId)
{
    BLHttpRequestManager::instance().stopHttpRequestWithRequestId(requestId);
}
