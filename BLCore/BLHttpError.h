#pragma once
// The error of a failed exchange, as the caller sees it: a code and a
// localised description. Codes follow the platform's URL-loading codes, so
// a time-out is -1001 like the platform's, and the request manager's own
// "not JSON" answer is -1001 too.
#include <QString>

class QNetworkReply;

struct BLHttpError {
    enum Code : int {
        Cancelled = -999,
        BadURL = -1000,
        TimedOut = -1001,
        UnsupportedURL = -1002,
        CannotFindHost = -1003,
        CannotConnectToHost = -1004,
        NetworkConnectionLost = -1005,
        ResourceUnavailable = -1008,
        NotConnectedToInternet = -1009,
        BadServerResponse = -1011,
        SecureConnectionRequired = -1022,
        SecureConnectionFailed = -1200,
        DataLengthExceedsMaximum = -1103,
        Unknown = -1,
        NotJson = -1001,
    };

    int code = Unknown;
    QString localizedDescription;
    int httpStatus = 0; // the answer's status when the failure was one

    static BLHttpError make(int code);
    static BLHttpError timedOut() { return make(TimedOut); }
    static BLHttpError secureConnectionRequired() { return make(SecureConnectionRequired); }
    static BLHttpError unsupportedURL() { return make(UnsupportedURL); }
    // The answer came but cannot be held now: the answers of other
    // requests take the bytes all may hold at once (BLHttpAnswerBudget).
    static BLHttpError answerNotHeld() { return make(ResourceUnavailable); }
    // A status outside 200-299.
    static BLHttpError badStatus(int status, const QString& reason);
    // The transport error of a finished reply (not for HTTP statuses).
    static BLHttpError fromReply(const QNetworkReply& reply);
};
