#pragma once
// One stand-in service per test binary, started on first use (demo data, SMS
// code 1234, development controls) and stopped when the tests end, with
// helpers that make the users and rooms a test needs. Tests make their own
// users, so they do not depend on each other's order.
#include "devserver/support/ApiClient.h"
#include "devserver/support/DevServerProcess.h"

#include <QStringList>

namespace devservertest {

struct Session {
    qint64 uid = 0;
    QByteArray token;
    QJsonObject user;
};

class SharedServer {
public:
    static constexpr const char* kSmsCode = DevServerProcess::kSmsCode;

    static SharedServer& get();
    static void shutdown();

    ApiClient& api() { return *m_api; }
    DevServerProcess& process() { return m_process; }

    QString nextMobile();
    Session signIn(const QString& mobile);
    // A new phone user with a nickname.
    Session signUp(const QString& nickname = QStringLiteral("测试用户"));
    // Demo users: 0 to 3 are hosts, 4 to 7 listeners.
    Session demoUser(int index);
    // A new user made a host with an invite code.
    Session makeHost();
    // A room of the host, answered as created; extra fields replace the defaults.
    QJsonObject createRoom(const Session& host, const Fields& extra = {});
    // Moves the room to a state through the development control.
    void setRoomState(qint64 roomId, int state);
    // A room on air: created and started by its host.
    QJsonObject liveRoom(const Session& host);
    // A room order of the user for a priced room, settled through the
    // development control as the outside payment service would.
    void payForRoom(const Session& user, qint64 roomId);

    // What the service keeps, read straight from its folder.
    int storedFileCount() const;
    qint64 databaseInteger(const QString& sql, const QVariantList& binds = {}) const;

private:
    SharedServer();
    bool start();

    DevServerProcess m_process;
    std::unique_ptr<ApiClient> m_api;
    QStringList m_inviteCodes;
    qint64 m_nextMobile = 0;
};

// The shared server's client, and an id as a parameter text.
inline ApiClient& api()
{
    return SharedServer::get().api();
}

inline QString text(qint64 value)
{
    return QString::number(value);
}

} // namespace devservertest
