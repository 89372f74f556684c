#pragma once
// Between the endpoint definitions and the request manager: asks the filter
// whether a request may go out, starts it, and turns the answer's envelope
// {"h": {"code", "msg", "time"}, "b": body} into a BLAPIResult. After the
// caller has its answer, code 10 is announced to the whole process as
// "token_error".
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

#include "BLBusiness/API/BLAPIResult.h"
#include "BLCore/BLHttpRequest.h"
#include "BLCore/BLHttpRequestData.h"
#include "BLCore/BLHttpRequestManager.h"

// Reads the bytes of an answer that arrived, in place of the usual decoding
// of the envelope, and gives the request's result. It may run on a worker
// (a large answer), and there it runs for the callers waiting when the
// answer arrived, also when they are stopped or replaced before the reading
// ends and so never hear it. So it only reads: it touches nothing but the
// bytes it is given and has no effect of its own. What an answer does (the
// feed's cache write included) is done by the caller's result block, which
// runs only for a caller still waiting.
using BLAPIAnswerReader = std::function<BLAPIResult(const QByteArray& answer)>;

struct BLAPIRequestOptions {
    // A successful answer always stores its "x-auth-token" (logins).
    bool adoptsSessionToken = false;
    // Hears the "x-device-key" of a successful answer (an SMS sign-in).
    std::function<void(const QByteArray& deviceKey)> adoptDeviceKey;
    // Answers too large to go through a QJsonObject on their way (the feed)
    // are read by their caller.
    BLAPIAnswerReader readAnswer;
};

class BLAPICoreManager {
public:
    // Posted through the platform notification centre, on the main thread,
    // for every answer with code 10.
    static constexpr const char* kTokenErrorNotification = "token_error";

    using ResultBlock = std::function<void(const BLAPIResult&)>;

    // The request id; empty when the filter refused, in which case the
    // caller is answered at once, on this thread, with code -1000.
    static QString requestWithHttpMethod(BLHttpMethod method, bool isForceToLoad, const QString& passKey,
                                         const BLHttpRequestData& requestData, ResultBlock resultBlock,
                                         BLAPIRequestOptions options = {});
    static void stopRequestWithRequestId(const QString& requestId);

    // The result of a decoded answer: -1001 unless it holds a non-empty
    // header object.
    static BLAPIResult resultWithJson(const QJsonObject& json);
    // The result of a failed exchange: its code and description.
    static BLAPIResult resultWithError(const BLHttpError& error);
    // The result of an answer as the options read it: its failure, the
    // caller's reader, or the decoded envelope. Any thread.
    static BLAPIResult resultWithResponse(const BLHttpResponse& response, const BLAPIRequestOptions& options);
};
