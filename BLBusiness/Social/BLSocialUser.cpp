/*
 * Joins all user fields except accessToken and rawData into one text.
 */
#include "BLBusiness/Social/BLSocialUser.h"

QString BLSocialUser::description() const
{
    return QStringLiteral("uid: %1 \n nick: %2 \n avatar: %3 \n gender: %4 \n provider: %5")
        .arg(uid, nick, avatar, gender, provider);
}
