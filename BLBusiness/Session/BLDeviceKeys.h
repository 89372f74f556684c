#pragma once
// The device key of each phone number this installation signed in to: a
// secret the service answers with every SMS sign-in ("x-device-key") and
// asks back with that number's code requests and sign-ins, so that a
// guesser without it, even one behind the same address, cannot lock this
// device out. Kept in the keychain (one item per number, never logged) and
// across sign-outs: a device that signed in to a number stays known to it.
#include <QByteArray>
#include <QString>

class BLDeviceKeys {
public:
    static constexpr const char* kHeader = "x-device-key";

    // Empty when this installation never signed in to the number.
    static QByteArray keyFor(const QString& phone);
    // An empty key changes nothing.
    static void save(const QString& phone, const QByteArray& key);
};
