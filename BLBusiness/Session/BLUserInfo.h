#pragma once
// The session store of the signed-in user: the API access token, the user
// record and the per-user first-time flags, all in user defaults. Nothing is
// kept in memory: every read goes to the defaults and parses anew (callers
// in loops read once). Safe from any thread.
#include <QString>

#include "BLBusiness/Models/BLUser.h"

class BLUserInfo {
public:
    static constexpr const char* kKeyForUserInfoSaveUser = "kKeyForUserInfoSaveUser";
    static constexpr const char* kKeyForUserInfoFirstTime = "kKeyForUserInfoFirstTime";
    // Flag types of the first-time flags.
    enum FirstTimeType : int { AnthorPostPictures = 0 };

    // Empty when none is stored.
    static QString accessToken();
    // A non-empty token is stored; an empty one removes the entry.
    static void saveAccessToken(const QString& token);

    // The stored user, or a fresh record (id 0) when none is stored.
    static BLUser user();
    // Stores the user's dictionary form. When the stored user has the same
    // id, a missing signature or missing statistics of the new record are
    // taken from it, and the caller's record carries them afterwards.
    static void saveUser(BLUser& user);
    static void saveUser(BLUser&& user) { saveUser(user); }
    // Null removes the stored user.
    static void saveUser(BLUser* user);
    static void removeUser();

    static qint64 uid();
    static QString uidString();
    static QString userName();
    static QString userHeadImage();
    static QString userPhone();
    // The real-time services' signature of the stored user. A secret: the
    // log line says only whether it is there.
    static QString tencentSDKSign();

    // A non-empty token and a user id above 0.
    static bool isLogined();

    static bool isFirstTimeReceiveAnthorPostPictures();
    static void setFirstTimeReceiveAnthorPostPictures();
    // "kKeyForUserInfoFirstTime" + type + current user id, both decimal.
    static QString keyForType(int type);
};
