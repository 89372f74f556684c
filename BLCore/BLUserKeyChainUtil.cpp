/*
 * Keeps every string value in one keychain item whose content is a compact JSON object. Each save
 * or delete reads the whole object, changes one key and writes the whole object back through
 * platform::Keychain.
 */
#include "BLCore/BLUserKeyChainUtil.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "platform/Keychain.h"

namespace {

constexpr const char* kDefaultBundleIdentifier = "com.bemo.live";

// The item's dictionary; a missing or unreadable item reads as absent.
std::optional<QJsonObject> readItem()
{
    // A missing item and bytes that do not parse as a JSON object both come back as absent, so
    // callers cannot tell the two apart.
    const std::optional<QByteArray> data = platform::Keychain::shared().load(BLUserKeyChainUtil::itemName());
    if (!data)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

void writeItem(const QJsonObject& item)
{
    platform::Keychain::shared().save(BLUserKeyChainUtil::itemName(),
                                      QJsonDocument(item).toJson(QJsonDocument::Compact));
}

} // namespace

QString BLUserKeyChainUtil::bundleIdentifier()
{
    const QString configured = qEnvironmentVariable("BL_BUNDLE_IDENTIFIER");
    return configured.isEmpty() ? QString::fromLatin1(kDefaultBundleIdentifier) : configured;
}

QString BLUserKeyChainUtil::itemName()
{
    // The item name is the bundle identifier plus a suffix, e.g. "org.example.app" gives
    // "org.example.app.allinfo"; an unset or empty variable falls back to the default.
    return QStringLiteral("%1.allinfo").arg(bundleIdentifier());
}

void BLUserKeyChainUtil::saveData(const std::optional<QString>& value, const QString& key)
{
    // An absent or unreadable item starts from an empty object, so the write that follows replaces
    // unreadable bytes with a dictionary holding only this key.
    QJsonObject item = readItem().value_or(QJsonObject());
    item.insert(key, value.value_or(QString()));
    writeItem(item);
}

std::optional<QString> BLUserKeyChainUtil::loadData(const QString& key)
{
    const std::optional<QJsonObject> item = readItem();
    if (!item)
        return std::nullopt;
    const QJsonValue value = item->value(key);
    // A key that holds a number or any other non-string JSON value reads as absent, the same as a
    // missing key.
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

void BLUserKeyChainUtil::deleteData(const QString& key)
{
    // The item is written even when it was missing, which leaves an empty dictionary behind.
    QJsonObject item = readItem().value_or(QJsonObject());
    item.remove(key);
    writeItem(item);
}

void BLUserKeyChainUtil::deleteAllData()
{
    // Removes the whole item rather than emptying it, so a later loadData finds no item at all.
    platform::Keychain::shared().remove(itemName());
}
