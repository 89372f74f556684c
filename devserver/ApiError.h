#pragma once
// The one way a handler refuses a request: the router turns it into an
// envelope with this code and message and writes nothing else.
#include <QString>
#include <stdexcept>

namespace devserver {

// Envelope codes ("h"."code"). 200 and 10 are the ones the client acts on;
// the rest follow HTTP's meanings so that a reader recognises them.
namespace Code {
constexpr int Ok = 200;
constexpr int TokenError = 10;
constexpr int BadInput = 400;
constexpr int Forbidden = 403;
constexpr int NotFound = 404;
constexpr int MethodNotAllowed = 405;
constexpr int Conflict = 409;
constexpr int TooLarge = 413;
constexpr int UnsupportedMedia = 415;
constexpr int TooManyAttempts = 429;
constexpr int Internal = 500;
constexpr int AlreadyHost = 1025;
} // namespace Code

class ApiError : public std::runtime_error {
public:
    ApiError(int code, const QString& message)
        : std::runtime_error(message.toStdString()), m_code(code), m_message(message) {}

    int code() const { return m_code; }
    const QString& message() const { return m_message; }

    static ApiError badInput(const QString& field)
    {
        return ApiError(Code::BadInput, QStringLiteral("参数错误：%1").arg(field));
    }

private:
    int m_code;
    QString m_message;
};

} // namespace devserver
