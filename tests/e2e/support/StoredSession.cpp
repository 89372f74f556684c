/*
 * Signs the account in through the API with the shared SMS code, then writes its token and parsed
 * user record into the given profile. It does this by pointing the global profile directory there
 * for the two saves and restoring the previous directory afterwards.
 */
#include "e2e/support/StoredSession.h"

#include "BLBusiness/Models/BLUser.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "platform/Profile.h"

namespace e2etest {

StoredSession storeSession(RoomWorld& world, const QString& profile, const QString& mobile)
{
    const devservertest::Answer login = world.api().login(mobile, QString::fromLatin1(RoomWorld::kSmsCode));
    EXPECT_EQ(login.code, 200) << login.raw.toStdString();
    const StoredSession session{login.header("x-auth-token"), login.object().value(QStringLiteral("id")).toInteger()};
    const QString previous = platform::Profile::directory();
    // Both saves below go through the process-wide profile directory, so it has to be switched
    // first and restored after, or later saves in this process would land in the client's profile.
    platform::Profile::setDirectory(profile);
    BLUserInfo::saveAccessToken(QString::fromLatin1(session.token));
    BLUserInfo::saveUser(BLUser::parse(login.object()));
    platform::Profile::setDirectory(previous);
    return session;
}

} // namespace e2etest
