#pragma once
// Where the networked IM and audio clients find the real-time service, and
// the credentials they share. The address is a setting: BL_RT_SERVER
// ("ws://127.0.0.1:PORT"), else derived from the API root that the layers
// above know. Plain ws:// is allowed for loopback hosts only, as plain HTTP
// is for the API.
#include <QString>
#include <QUrl>

#include <mutex>
#include <optional>

namespace sdk::net {

constexpr const char* kServerEnvironmentKey = "BL_RT_SERVER";

// BL_RT_SERVER when set, else the API root's host and port with ws/wss for
// http/https. Invalid when neither gives a usable address.
QUrl realtimeServerUrl(const QUrl& apiRoot);

// ws:// on a loopback host, or wss:// anywhere.
bool isUsableServerUrl(const QUrl& url);

// The server address with a hub path ("/ws/im").
QUrl hubUrl(const QUrl& server, const char* path);

// The messaging login's user id and signature, which the audio client
// signs in with as well (the audio service rides on the messaging login).
// Thread-safe.
class SessionCredentials {
public:
    struct Value {
        QString uid;
        QString signature;
    };

    void set(const QString& uid, const QString& signature);
    void clear();
    std::optional<Value> get() const;

private:
    mutable std::mutex m_mutex;
    std::optional<Value> m_value;
};

} // namespace sdk::net
