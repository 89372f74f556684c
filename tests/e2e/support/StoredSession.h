#pragma once
// A signed-in session written into a client's profile before it starts, as
// the client's own login would leave it: the account signs in through the
// API and its token and user record (with the real-time signature) go into
// the profile's user defaults.
//
//   const e2etest::StoredSession me = e2etest::storeSession(world, profile.path(), RoomWorld::hostMobile(1));
#include "e2e/support/RoomWorld.h"

#include <QByteArray>
#include <QString>

namespace e2etest {

struct StoredSession {
    QByteArray token;
    qint64 uid = 0;
};

// Adds a test failure when the login is refused.
StoredSession storeSession(RoomWorld& world, const QString& profile, const QString& mobile);

} // namespace e2etest
