/*
 * The core send path of the API facade. An endpoint id is looked up to find its definition, and
 * the caller's named arguments are matched against that definition's parameters and converted to
 * each parameter's form to build the request body. send then adds an upload part, an overriding
 * token and device-key headers when needed, picks the HTTP method and force flag, and passes
 * everything to the API core, whose request id it returns. The paged, feed and dictionary helpers
 * are narrower entries into the same core.
 */
#include "BLBusiness/API/BLAPIManager.h"

#include <spdlog/spdlog.h>

#include "BLBusiness/API/BLAPIFilter.h"
#include "BLBusiness/Session/BLDeviceKeys.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/UIImage+BL.h"

namespace {

constexpr int kJpegQuality = 50;

// Maps a definition's method to the HTTP one. UPLOAD_OR_POST becomes an upload only when a part is
// really attached; for example, a profile update without avatar bytes goes as POST. The trailing
// return covers a value outside the listed cases.
BLHttpMethod httpMethodFor(BLAPIMethod method, bool hasPart)
{
    switch (method) {
    case BLAPIMethod::GET:
        return BLHttpMethod::GET;
    case BLAPIMethod::POST:
        return BLHttpMethod::POST;
    case BLAPIMethod::UPLOAD:
        return BLHttpMethod::UPLOAD;
    case BLAPIMethod::UPLOAD_OR_POST:
        return hasPart ? BLHttpMethod::UPLOAD : BLHttpMethod::POST;
    }
    return BLHttpMethod::POST;
}

// Converts one argument to the form the definition names. If the variant holds another type, such
// as a QString for a Number parameter, it falls through to the assert and yields Undefined, which
// parametersFor leaves out of the body.
QJsonValue valueInForm(BLAPIParamForm form, const BLAPIManager::Arg& arg)
{
    switch (form) {
    case BLAPIParamForm::Number:
        if (const auto* number = std::get_if<qint64>(&arg))
            return QJsonValue(*number);
        break;
    case BLAPIParamForm::Text:
        // Text sends the number as a decimal string: 42 becomes "42".
        if (const auto* number = std::get_if<qint64>(&arg))
            return QString::number(*number);
        break;
    case BLAPIParamForm::String:
        if (const auto* text = std::get_if<QString>(&arg))
            return text->isNull() ? QStringLiteral("") : *text;
        break;
    case BLAPIParamForm::PriceText:
        // %f always gives six decimals: 6.5 is sent as "6.500000".
        if (const auto* price = std::get_if<double>(&arg))
            return QString::asprintf("%f", *price);
        break;
    }
    Q_ASSERT_X(false, "BLAPIManager", "a parameter value does not fit its definition");
    return QJsonValue(QJsonValue::Undefined);
}

} // namespace

QJsonObject BLAPIManager::parametersFor(const BLAPIEndpoint& endpoint, const Args& args)
{
    QJsonObject fields;
    // Keys are matched with qstrcmp, so they compare by content, not by pointer. An unknown key
    // asserts in debug builds; in release it is logged and dropped. If a key appears twice, the
    // later value overwrites the earlier.
    for (const auto& [key, value] : args) {
        bool known = false;
        for (const BLAPIParam& param : endpoint.parameters()) {
            if (qstrcmp(param.key, key) != 0)
                continue;
            known = true;
            const QJsonValue converted = valueInForm(param.form, value);
            if (!converted.isUndefined())
                fields.insert(QString::fromLatin1(key), converted);
            break;
        }
        Q_ASSERT_X(known, endpoint.operation, "a parameter the definition does not name");
        if (!known)
            spdlog::error("【网络】{} has no parameter {}", endpoint.operation, key);
    }
    return fields;
}

QByteArray BLAPIManager::jpegData(const QImage& image)
{
    return BLImage::jpegData(image, kJpegQuality);
}

QString BLAPIManager::send(BLAPIEndpointId id, const Args& args, Callback callback, bool callerForce,
                           const QByteArray& partData, std::optional<QString> accessToken, BLAPIAnswerReader reader,
                           const QString& deviceKeyPhone)
{
    const BLAPIEndpoint& endpoint = BLAPIEndpoints::endpoint(id);
    BLHttpRequestData data(parametersFor(endpoint, args));
    data.accessToken = std::move(accessToken);
    // This flag both attaches the part and, through httpMethodFor, chooses between an upload and a
    // POST.
    const bool hasPart = endpoint.part.name && !partData.isEmpty();
    if (hasPart) {
        data.multipartFile.append(BLHttpUploadModel::initWithData(
            partData, QString::fromLatin1(endpoint.part.name), QString::fromLatin1(endpoint.part.fileName),
            QString::fromLatin1(BLAPIEndpoints::kUploadPartType)));
    }
    // A definition marked Always forces the request whatever the caller passed; otherwise the
    // caller's flag decides.
    const bool force = endpoint.force == BLAPIForce::Always || callerForce;
    BLAPIRequestOptions options;
    options.adoptsSessionToken = endpoint.adoptsSessionToken;
    options.readAnswer = std::move(reader);
    // When a phone is given, the key stored for it goes out as a header if there is one, and a key
    // adopted from the answer is saved back under the same phone.
    if (!deviceKeyPhone.isEmpty()) {
        if (const QByteArray key = BLDeviceKeys::keyFor(deviceKeyPhone); !key.isEmpty())
            data.headers.append({BLDeviceKeys::kHeader, key});
        options.adoptDeviceKey = [deviceKeyPhone](const QByteArray& key) { BLDeviceKeys::save(deviceKeyPhone, key); };
    }
    return BLAPICoreManager::requestWithHttpMethod(httpMethodFor(endpoint.method, hasPart), force,
                                                   QString::fromLatin1(endpoint.path), data, std::move(callback),
                                                   options);
}

QString BLAPIManager::sendDictionary(BLAPIEndpointId id, const QJsonObject& fields, Callback callback)
{
    const BLAPIEndpoint& endpoint = BLAPIEndpoints::endpoint(id);
    Q_ASSERT(endpoint.passesDictionary);
    // The fields go out as given, unchecked against the definition's parameters, and only the
    // definition's Always flag can force the request.
    return BLAPICoreManager::requestWithHttpMethod(httpMethodFor(endpoint.method, false),
                                                   endpoint.force == BLAPIForce::Always,
                                                   QString::fromLatin1(endpoint.path), BLHttpRequestData(fields),
                                                   std::move(callback));
}

QString BLAPIManager::sendPagedList(BLAPIEndpointId id, qint64 uid, qint64 cursor, qint64 pageIndex,
                                    qint64 pageSize, bool force, Callback callback)
{
    // The first page never depends on a cursor left from earlier paging.
    if (pageIndex == 1)
        return send(id, {{"uid", uid}, {"pageNo", pageIndex}, {"pageSize", pageSize}}, std::move(callback), force);
    return send(id, {{"uid", uid}, {"cursor", cursor}, {"pageNo", pageIndex}, {"pageSize", pageSize}},
                std::move(callback), force);
}

QString BLAPIManager::sendFeed(BLAPIEndpointId id, qint64 page, Callback callback, BLAPIAnswerReader reader)
{
    // The feed always asks for the current user's pages of kFeedPageSize and always forces the
    // request.
    return send(id, {{"uid", BLUserInfo::uid()}, {"pageNo", page}, {"pageSize", kFeedPageSize}},
                std::move(callback), true, {}, std::nullopt, std::move(reader));
}

void BLAPIManager::stopRequestWithRequestId(const QString& requestId)
{
    BLAPICoreManager::stopRequestWithRequestId(requestId);
}

void BLAPIManager::cleanupAPILimitedData()
{
    BLAPIFilter::instance().cleanupAPILimitedData();
}
