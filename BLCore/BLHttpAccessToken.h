#pragma once
// The API session token as the HTTP layer reads and adopts it. It lives in
// user defaults under the session store's key; the session store
// (BLUserInfo) reads and writes it through these two calls, so the key is
// defined once, here, below the layer that owns the rest of the session.
#include <QString>

class BLHttpAccessToken {
public:
    static constexpr const char* kKeyForUserInfoAccessToken = "kKeyForUserInfoAccessToken";

    // The stored token; empty when none is stored or the stored value is no
    // string.
    static QString accessToken();
    // A non-empty token is stored; an empty one removes the entry.
    static void saveAccessToken(const QString& token);

    // What a log line may show of a secret: whether it is there and a short
    // digest, never the value.
    static QString logDigest(const QString& secret);
};
