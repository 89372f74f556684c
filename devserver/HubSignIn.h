#pragma once
// The sign-in both hubs share: a user id and the "txSign" the HTTP login
// issued, checked by HMAC; an expired signature is told apart from a forged
// one so that the client can report it.
#include "hubprotocol/HubProtocol.h"

#include <QJsonObject>

namespace devserver {

class TxSign;

namespace signincode = hubprotocol::code;

struct SignInCheck {
    int code = signincode::kSignatureInvalid;
    qint64 uid = 0;
    qint64 expiresAtSeconds = 0;
};

// Reads "uid" (decimal text) and "sig" of a login request.
SignInCheck checkSignIn(const TxSign& txSign, const QJsonObject& args, qint64 nowSeconds);

} // namespace devserver
