#pragma once
// The signature with which a user signs in to the real-time services. The API
// issues it at login; the IM and audio hubs verify it with the same secret.
#include <QByteArray>
#include <optional>

namespace devserver {

class TxSign {
public:
    static constexpr qint64 kLifetimeSeconds = 30LL * 24 * 3600;

    explicit TxSign(QByteArray secret);


    QByteArray sign(qint64 uid, qint64 expiresAtSeconds) const;
    QByteArray signForNow(qint64 uid) const;

    // The user id the signature was issued for, when it is genuine and not
    // expired at nowSeconds.
    std::optional<qint64> verify(const QByteArray& signature, qint64 nowSeconds) const;

    // What a genuine signature says, whatever the time: the hubs tell an
    // expired signature (announced to the client) from a forged one.
    struct Claims {
        qint64 uid = 0;
        qint64 expiresAtSeconds = 0;
    };
    std::optional<Claims> claims(const QByteArray& signature) const;

private:
    QByteArray m_secret;
};

} // namespace devserver
