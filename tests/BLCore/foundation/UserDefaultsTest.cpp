/*
 * Checks the typed wrappers over the standard user defaults and the keychain, including the
 * keychain's in-memory cache. TypedDefaults writes through BLUserDefaultsUtil and reads back both
 * through its getters and through a second UserDefaults opened on the same file. KeychainStore
 * empties the keychain before and after each test so that no test sees another's entries. Its
 * tests mix raw BLUserKeyChainUtil item access with the cached BLUserDefaultsUtil calls, to show
 * when the two agree and when the cache answers alone.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "BLCore/BLUserDefaultsUtil.h"
#include "BLCore/BLUserKeyChainUtil.h"
#include "FoundationTestSupport.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"

namespace {

class TypedDefaults : public ::testing::Test {
protected:
    bltest::ScopedProfile profile;

    // What a fresh start of the client would read from disk.
    static QJsonValue onDisk(const QString& key)
    {
        // Reading through a separate instance opened on the standard store's file means the check
        // passes only if the value reached that file.
        return platform::UserDefaults(platform::UserDefaults::standard().filePath()).value(key);
    }
};

// The same stored string must come back through the typed string getter, the generic object getter
// and the file.
TEST_F(TypedDefaults, StringReadsBackThroughBothGettersAndIsOnDisk)
{
    BLUserDefaultsUtil::setLocalDataString(QStringLiteral("token-value"), QStringLiteral("kKeyForUserInfoAccessToken"));
    EXPECT_EQ(BLUserDefaultsUtil::getLocalDataString(QStringLiteral("kKeyForUserInfoAccessToken")).toString(),
              QStringLiteral("token-value"));
    EXPECT_EQ(BLUserDefaultsUtil::getLocalDataObject(QStringLiteral("kKeyForUserInfoAccessToken")).toString(),
              QStringLiteral("token-value"));
    EXPECT_EQ(onDisk(QStringLiteral("kKeyForUserInfoAccessToken")).toString(), QStringLiteral("token-value"));
}

TEST_F(TypedDefaults, MissingValuesReadAsTheirEmptyValue)
{
    // Missing keys give false, 0, 0.0, an undefined QJsonValue, and no dictionary or custom
    // object.
    EXPECT_FALSE(BLUserDefaultsUtil::getLocalDataBoolen(QStringLiteral("never")));
    EXPECT_EQ(BLUserDefaultsUtil::getLocalDataInt(QStringLiteral("never")), 0);
    EXPECT_EQ(BLUserDefaultsUtil::getLocalDataCGfloat(QStringLiteral("never")), 0.0);
    EXPECT_TRUE(BLUserDefaultsUtil::getLocalDataString(QStringLiteral("never")).isUndefined());
    EXPECT_FALSE(BLUserDefaultsUtil::dictionaryForKey(QStringLiteral("never")).has_value());
    EXPECT_FALSE(BLUserDefaultsUtil::customObjectForKey(QStringLiteral("never")).has_value());
}

TEST_F(TypedDefaults, DictionaryForKeyOfAStringIsAbsent)
{
    // A string stored under a key is not a dictionary, but a stored object reads back equal to
    // what was set.
    BLUserDefaultsUtil::setLocalDataString(QStringLiteral("text"), QStringLiteral("picturePath"));
    EXPECT_FALSE(BLUserDefaultsUtil::dictionaryForKey(QStringLiteral("picturePath")).has_value());
    const QJsonObject user{{QStringLiteral("userId"), 42}, {QStringLiteral("nickName"), QStringLiteral("波")}};
    BLUserDefaultsUtil::setDictionary(user, QStringLiteral("kKeyForUserInfoSaveUser"));
    EXPECT_EQ(BLUserDefaultsUtil::dictionaryForKey(QStringLiteral("kKeyForUserInfoSaveUser")), user);
}

TEST_F(TypedDefaults, FloatsKeepSinglePrecision)
{
    // 0.1 is kept as a float: 0.1f widened to double differs from 0.1, and the read-back matches
    // the float.
    BLUserDefaultsUtil::setLocalDataCGfloat(0.1, QStringLiteral("f"));
    const double read = BLUserDefaultsUtil::getLocalDataCGfloat(QStringLiteral("f"));
    EXPECT_EQ(read, static_cast<double>(0.1f));
    EXPECT_NE(read, 0.1);
}

TEST_F(TypedDefaults, IntegersAndBooleansReadOtherStoredKinds)
{
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so an exact read-back shows the
    // integer never passed through a double.
    BLUserDefaultsUtil::setLocalDataInt(9007199254740993LL, QStringLiteral("id"));
    EXPECT_EQ(BLUserDefaultsUtil::getLocalDataInt(QStringLiteral("id")), 9007199254740993LL);
    // A string that starts with digits reads as its leading number, so 42abc gives 42.
    BLUserDefaultsUtil::setLocalDataString(QStringLiteral("42abc"), QStringLiteral("text"));
    EXPECT_EQ(BLUserDefaultsUtil::getLocalDataInt(QStringLiteral("text")), 42);
    // YES, a string whose number after a leading blank is non-zero, 1 and true read as true. no,
    // "0", 0 and an array read as false.
    const std::pair<QJsonValue, bool> bools[] = {
        {QStringLiteral("YES"), true}, {QStringLiteral("no"), false}, {QStringLiteral(" 7"), true},
        {QStringLiteral("0"), false},  {1, true},                    {0, false},
        {true, true},                  {QJsonArray{1}, false},
    };
    for (const auto& [value, expected] : bools) {
        BLUserDefaultsUtil::setLocalDataObject(value, QStringLiteral("flag"));
        EXPECT_EQ(BLUserDefaultsUtil::getLocalDataBoolen(QStringLiteral("flag")), expected);
    }
}

TEST_F(TypedDefaults, EmptyKeyIsIgnoredAndNullValueRemoves)
{
    // Comparing whole snapshots shows that none of the four setters wrote anything under an empty
    // key.
    const QJsonObject before = platform::UserDefaults::standard().snapshot();
    BLUserDefaultsUtil::setLocalDataString(QStringLiteral("v"), QString());
    BLUserDefaultsUtil::setLocalDataBoolen(true, QString());
    BLUserDefaultsUtil::setDictionary(QJsonObject{{QStringLiteral("a"), 1}}, QString());
    BLUserDefaultsUtil::setUserDefaultWithCustomObject(QJsonValue(1), QString());
    EXPECT_EQ(platform::UserDefaults::standard().snapshot(), before);
    EXPECT_FALSE(BLUserDefaultsUtil::getLocalDataBoolen(QString()));

    BLUserDefaultsUtil::setLocalDataString(QStringLiteral("v"), QStringLiteral("k"));
    // Setting a null value removes the key instead of storing null.
    BLUserDefaultsUtil::setLocalDataString(QJsonValue(QJsonValue::Null), QStringLiteral("k"));
    EXPECT_FALSE(platform::UserDefaults::standard().contains(QStringLiteral("k")));
}

TEST_F(TypedDefaults, RemoveIsDurable)
{
    BLUserDefaultsUtil::setLocalDataBoolen(true, QStringLiteral("kKeyForUserInfoFirstTime"));
    EXPECT_TRUE(onDisk(QStringLiteral("kKeyForUserInfoFirstTime")).toBool());
    // The removal must reach the file, not only the in-memory store.
    BLUserDefaultsUtil::removeLocalDataForKey(QStringLiteral("kKeyForUserInfoFirstTime"));
    EXPECT_TRUE(onDisk(QStringLiteral("kKeyForUserInfoFirstTime")).isUndefined());
}

TEST_F(TypedDefaults, CustomObjectsAreArchivedAndRestored)
{
    const QJsonObject object{{QStringLiteral("a"), QJsonArray{1, 2}}, {QStringLiteral("b"), QStringLiteral("中")}};
    BLUserDefaultsUtil::setUserDefaultWithCustomObject(object, QStringLiteral("custom"));
    // A custom object is stored as an archived string, not as the JSON object itself.
    EXPECT_TRUE(BLUserDefaultsUtil::getLocalDataObject(QStringLiteral("custom")).isString()); // stored as data
    EXPECT_EQ(BLUserDefaultsUtil::customObjectForKey(QStringLiteral("custom")), QJsonValue(object));
    // Text that is not an archive under the same key gives no custom object.
    BLUserDefaultsUtil::setLocalDataString(QStringLiteral("not an archive"), QStringLiteral("custom"));
    EXPECT_FALSE(BLUserDefaultsUtil::customObjectForKey(QStringLiteral("custom")).has_value());
}

class KeychainStore : public ::testing::Test {
protected:
    // Deleting before and after each test keeps the keychain item from carrying entries between
    // tests.
    void SetUp() override { BLUserDefaultsUtil::deleteAllKeyChain(); }
    void TearDown() override { BLUserDefaultsUtil::deleteAllKeyChain(); }
    bltest::ScopedProfile profile;
};

TEST_F(KeychainStore, ItemIsNamedAfterTheBundleIdentifier)
{
    // The item name is the bundle identifier followed by .allinfo. ScopedEnv overrides the
    // identifier through BL_BUNDLE_IDENTIFIER while it lives.
    EXPECT_EQ(BLUserKeyChainUtil::itemName(), QStringLiteral("com.bemo.live.allinfo"));
    bltest::ScopedEnv env("BL_BUNDLE_IDENTIFIER", "org.example.other");
    EXPECT_EQ(BLUserKeyChainUtil::itemName(), QStringLiteral("org.example.other.allinfo"));
}

TEST_F(KeychainStore, SaveWithoutValueStoresEmptyTextAndUnknownKeysAreAbsent)
{
    EXPECT_FALSE(BLUserKeyChainUtil::loadData(QStringLiteral("unknown")).has_value()); // no item at all
    // Saving no value stores empty text, which is present, unlike a key that was never saved.
    BLUserKeyChainUtil::saveData(std::nullopt, QStringLiteral("k"));
    EXPECT_EQ(BLUserKeyChainUtil::loadData(QStringLiteral("k")), QStringLiteral(""));
    EXPECT_FALSE(BLUserKeyChainUtil::loadData(QStringLiteral("unknown")).has_value());
    BLUserKeyChainUtil::saveData(QStringLiteral("v"), QStringLiteral("other"));
    // deleteData removes only its own key, and other keys in the item stay.
    BLUserKeyChainUtil::deleteData(QStringLiteral("k"));
    EXPECT_FALSE(BLUserKeyChainUtil::loadData(QStringLiteral("k")).has_value());
    EXPECT_EQ(BLUserKeyChainUtil::loadData(QStringLiteral("other")), QStringLiteral("v"));
    BLUserKeyChainUtil::deleteAllData();
    // After deleteAllData the whole item is gone, not just its keys.
    EXPECT_FALSE(platform::Keychain::shared().load(BLUserKeyChainUtil::itemName()).has_value());
}

TEST_F(KeychainStore, SecondReadIsAnsweredFromTheCache)
{
    BLUserKeyChainUtil::saveData(QStringLiteral("first"), QStringLiteral("uid"));
    EXPECT_EQ(BLUserDefaultsUtil::keyChain(QStringLiteral("uid")), QStringLiteral("first"));
    // Changed behind the cache: the cached value still answers.
    BLUserKeyChainUtil::saveData(QStringLiteral("second"), QStringLiteral("uid"));
    // The direct item write bypasses the cache, so the cached first value still answers.
    EXPECT_EQ(BLUserDefaultsUtil::keyChain(QStringLiteral("uid")), QStringLiteral("first"));
}

TEST_F(KeychainStore, SetRemoveAndDeleteAllKeepCacheAndItemInStep)
{
    BLUserDefaultsUtil::setKeyChain(QStringLiteral("v1"), QStringLiteral("a"));
    // Empty text is stored as a value. A null QString stores nothing, so c stays absent.
    BLUserDefaultsUtil::setKeyChain(QStringLiteral(""), QStringLiteral("b"));
    BLUserDefaultsUtil::setKeyChain(QString(), QStringLiteral("c")); // no string: nothing
    EXPECT_EQ(BLUserKeyChainUtil::loadData(QStringLiteral("a")), QStringLiteral("v1"));
    EXPECT_EQ(BLUserDefaultsUtil::keyChain(QStringLiteral("b")), QStringLiteral(""));
    EXPECT_FALSE(BLUserDefaultsUtil::keyChain(QStringLiteral("c")).has_value());

    BLUserDefaultsUtil::setKeyChain(QStringLiteral("v2"), QStringLiteral("a"));
    EXPECT_EQ(BLUserDefaultsUtil::keyChain(QStringLiteral("a")), QStringLiteral("v2"));

    // Removal clears the cache and the item together; otherwise the cached v2 would still answer.
    BLUserDefaultsUtil::removeKeyChainWithKey(QStringLiteral("a"));
    EXPECT_FALSE(BLUserDefaultsUtil::keyChain(QStringLiteral("a")).has_value());
    EXPECT_FALSE(BLUserKeyChainUtil::loadData(QStringLiteral("a")).has_value());

    BLUserDefaultsUtil::deleteAllKeyChain();
    // After deleteAllKeyChain the cached b is gone as well. A null key gives no value.
    EXPECT_FALSE(BLUserDefaultsUtil::keyChain(QStringLiteral("b")).has_value());
    EXPECT_FALSE(BLUserDefaultsUtil::keyChain(QString()).has_value());
}

} // namespace
