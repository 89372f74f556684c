#pragma once
// One keychain item per installation, "<bundle identifier>.allinfo",
// holding a dictionary of string values. The bundle identifier is a
// setting: BL_BUNDLE_IDENTIFIER, default "com.bemo.live".
#include <QString>

#include <optional>

class BLUserKeyChainUtil {
public:
    // A missing value is stored as "".
    static void saveData(const std::optional<QString>& value, const QString& key);
    // Absent when the item or the key is missing.
    static std::optional<QString> loadData(const QString& key);
    static void deleteData(const QString& key);
    static void deleteAllData();

    static QString bundleIdentifier();
    static QString itemName();
};
