/*
 * Checks a hub login. The uid and the signature must both be present and of sane size, and the
 * signature's claims must name that same uid; only then is expiry judged against nowSeconds.
 */
#include "devserver/HubSignIn.h"

#include "devserver/HubLink.h"
#include "devserver/TxSign.h"

namespace devserver {

namespace {
constexpr qsizetype kMaxSignatureBytes = 1024;
} // namespace

SignInCheck checkSignIn(const TxSign& txSign, const QJsonObject& args, qint64 nowSeconds)
{
    SignInCheck check;
    const auto uid = hubargs::integer(args, "uid", 1, std::numeric_limits<qint64>::max());
    const QString signature = hubargs::text(args, "sig");
    // Any failure returns the default check: kSignatureInvalid with uid 0.
    if (!uid || signature.isEmpty() || signature.size() > kMaxSignatureBytes)
        return check;
    const auto claims = txSign.claims(signature.toLatin1());
    if (!claims || claims->uid != *uid)
        return check;
    check.uid = claims->uid;
    check.expiresAtSeconds = claims->expiresAtSeconds;
    // A signature that expires exactly at nowSeconds already counts as expired.
    check.code = claims->expiresAtSeconds <= nowSeconds ? signincode::kSignatureExpired : hubcode::kOk;
    return check;
}

} // namespace devserver
