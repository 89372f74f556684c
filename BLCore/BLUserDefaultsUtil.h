#pragma once
// The one door to the standard user defaults: one getter and one setter
// per value type, every write durable at once. An empty key is a missing
// key: getters return their empty value, setters do nothing. Safe from any
// thread. The keychain group keeps strings in the keychain item, with a
// cache in front of it.
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

class BLUserDefaultsUtil {
public:
    // The stored value of whatever type; Undefined when none.
    static QJsonValue getLocalDataString(const QString& key);
    // An Undefined or null value removes the key.
    static void setLocalDataString(const QJsonValue& value, const QString& key);

    static bool getLocalDataBoolen(const QString& key);
    static void setLocalDataBoolen(bool value, const QString& key);

    static qint64 getLocalDataInt(const QString& key);
    static void setLocalDataInt(qint64 value, const QString& key);

    // Kept at single precision.
    static double getLocalDataCGfloat(const QString& key);
    static void setLocalDataCGfloat(double value, const QString& key);

    static QJsonValue getLocalDataObject(const QString& key);
    static void setLocalDataObject(const QJsonValue& value, const QString& key);

    static void removeLocalDataForKey(const QString& key);

    // Absent when the stored value is no dictionary.
    static std::optional<QJsonObject> dictionaryForKey(const QString& key);
    static void setDictionary(const QJsonObject& dict, const QString& key);

    // The value is archived (JSON bytes, stored as data) under the key.
    static void setUserDefaultWithCustomObject(const QJsonValue& object, const QString& key);
    static std::optional<QJsonValue> customObjectForKey(const QString& key);

    // Keychain group.
    static std::optional<QString> keyChain(const QString& key);
    // A null QString is "no string" and does nothing; "" is stored.
    static void setKeyChain(const QString& value, const QString& key);
    static void removeKeyChainWithKey(const QString& key);
    static void deleteAllKeyChain();
};
