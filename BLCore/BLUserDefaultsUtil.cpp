/*
 * Reads and writes typed settings in the platform's JSON user defaults, and keeps keychain texts
 * in a memory cache. Every setter goes through store, which ignores an empty key, removes the key
 * for a null or undefined value, and synchronises after each write. Getters turn whatever JSON
 * value is stored into the type asked for, giving 0, false or an absent result when the key is
 * empty or the value has another shape. The keychain calls share one cache behind a mutex: a read
 * fills it from the keychain on a miss, and each write or delete changes the keychain first and
 * the cache after.
 */
#include "BLCore/BLUserDefaultsUtil.h"

#include <QHash>
#include <QJsonDocument>
#include <QMutex>

#include <cmath>
#include <limits>

#include <spdlog/spdlog.h>

#include "BLCore/BLUserKeyChainUtil.h"
#include "BLCore/NSDictionary+BL.h"
#include "platform/UserDefaults.h"

namespace {

constexpr const char* kLogTag = "【钥匙串】";
// This is only the room reserved in the hash at the start; the cache can hold any number of keys.
constexpr qsizetype kKeychainCacheCapacity = 64;

platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standard();
}

void store(const QString& key, const QJsonValue& value)
{
    if (key.isEmpty())
        return;
    // The platform cannot store a null; setting one removes the key.
    if (value.isUndefined() || value.isNull())
        defaults().remove(key);
    else
        defaults().setValue(key, value);
    defaults().synchronize();
}

// The platform's boolValue of a text: leading blanks, signs and zeros are
// skipped; Y, y, T, t or a digit 1-9 reads as true.
bool textBool(const QString& text)
{
    // For example, "  -007" skips the blanks, the sign and both zeros and stops at 7, so it reads
    // as true. "0" or "" runs out of characters and reads as false, and "no" stops at n, also
    // false.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    while (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    while (i < n && text.at(i) == QLatin1Char('0'))
        ++i;
    if (i >= n)
        return false;
    const char16_t c = text.at(i).unicode();
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

// The keychain cache is meant for the main thread; the lock makes a stray
// call from another thread harmless.
struct KeychainCache {
    QMutex mutex;
    QHash<QString, QString> values;
    KeychainCache() { values.reserve(kKeychainCacheCapacity); }
};

KeychainCache& keychainCache()
{
    static KeychainCache cache;
    return cache;
}

} // namespace

QJsonValue BLUserDefaultsUtil::getLocalDataString(const QString& key)
{
    if (key.isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    // The stored value is returned as it is, of any JSON type, not only a string.
    return defaults().value(key);
}

void BLUserDefaultsUtil::setLocalDataString(const QJsonValue& value, const QString& key)
{
    store(key, value);
}

bool BLUserDefaultsUtil::getLocalDataBoolen(const QString& key)
{
    if (key.isEmpty())
        return false;
    const QJsonValue value = defaults().value(key);
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0.0;
    if (value.isString())
        return textBool(value.toString());
    return false;
}

void BLUserDefaultsUtil::setLocalDataBoolen(bool value, const QString& key)
{
    store(key, QJsonValue(value));
}

qint64 BLUserDefaultsUtil::getLocalDataInt(const QString& key)
{
    if (key.isEmpty())
        return 0;
    const QJsonValue value = defaults().value(key);
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    if (value.isDouble()) {
        // An integer held as qint64 comes back exactly; only a value held as a double goes through
        // the conversion below.
        if (value.toVariant().typeId() == QMetaType::LongLong)
            return value.toInteger();
        // A fraction is cut towards zero, a huge value clamped.
        const double d = value.toDouble();
        if (std::isnan(d))
            return 0;
        // 9.2e18 lies just below 2^63, so every double that reaches the cast fits in qint64. 1e19
        // and infinity come back as the maximum, 3.9 gives 3 and -3.9 gives -3.
        if (d >= 9.2e18)
            return std::numeric_limits<qint64>::max();
        if (d <= -9.2e18)
            return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(d);
    }
    if (value.isString())
        return BLDictionary::leadingInteger(value.toString());
    return 0;
}

void BLUserDefaultsUtil::setLocalDataInt(qint64 value, const QString& key)
{
    store(key, QJsonValue(value));
}

double BLUserDefaultsUtil::getLocalDataCGfloat(const QString& key)
{
    if (key.isEmpty())
        return 0.0;
    const QJsonValue value = defaults().value(key);
    double d = 0.0;
    if (value.isDouble())
        d = value.toDouble();
    else if (value.isBool())
        d = value.toBool() ? 1.0 : 0.0;
    else if (value.isString())
        d = BLDictionary::leadingDouble(value.toString());
    // The result passes through float, so a stored 0.1 reads as 0.100000001490116. The setter
    // rounds the same way, so reading back what it stored gives the same number.
    return static_cast<double>(static_cast<float>(d));
}

void BLUserDefaultsUtil::setLocalDataCGfloat(double value, const QString& key)
{
    store(key, QJsonValue(static_cast<double>(static_cast<float>(value))));
}

QJsonValue BLUserDefaultsUtil::getLocalDataObject(const QString& key)
{
    // The same lookup as getLocalDataString: the value comes back of whatever type it was stored.
    return getLocalDataString(key);
}

void BLUserDefaultsUtil::setLocalDataObject(const QJsonValue& value, const QString& key)
{
    store(key, value);
}

void BLUserDefaultsUtil::removeLocalDataForKey(const QString& key)
{
    if (key.isEmpty())
        return;
    defaults().remove(key);
    defaults().synchronize();
}

std::optional<QJsonObject> BLUserDefaultsUtil::dictionaryForKey(const QString& key)
{
    if (key.isEmpty())
        return std::nullopt;
    const QJsonValue value = defaults().value(key);
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

void BLUserDefaultsUtil::setDictionary(const QJsonObject& dict, const QString& key)
{
    store(key, QJsonValue(dict));
}

void BLUserDefaultsUtil::setUserDefaultWithCustomObject(const QJsonValue& object, const QString& key)
{
    // Unlike the other setters, a null or undefined object is skipped and does not remove the key.
    if (key.isEmpty() || object.isUndefined() || object.isNull())
        return;
    // The archive is data; data lives in the JSON defaults as Base64 text.
    const QJsonArray wrapper{object};
    const QByteArray archive = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
    // Base64 output is ASCII, so Latin-1 holds it without loss.
    store(key, QJsonValue(QString::fromLatin1(archive.toBase64())));
}

std::optional<QJsonValue> BLUserDefaultsUtil::customObjectForKey(const QString& key)
{
    if (key.isEmpty())
        return std::nullopt;
    const QJsonValue stored = defaults().value(key);
    if (!stored.isString())
        return std::nullopt;
    // Decoding stops at any character outside Base64, and the optional is then empty.
    auto archive = QByteArray::fromBase64Encoding(stored.toString().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!archive)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*archive, &error);
    // Only the shape that setUserDefaultWithCustomObject writes, an array of exactly one element,
    // is accepted; anything else reads as absent.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

std::optional<QString> BLUserDefaultsUtil::keyChain(const QString& key)
{
    if (key.isEmpty())
        return std::nullopt;
    KeychainCache& cache = keychainCache();
    QMutexLocker lock(&cache.mutex);
    const auto cached = cache.values.constFind(key);
    // A hit is answered from memory without asking the keychain.
    if (cached != cache.values.cend())
        return *cached;
    const std::optional<QString> loaded = BLUserKeyChainUtil::loadData(key);
    // Only a value that was found is cached, so a key missing from the keychain is looked up again
    // on every call.
    if (loaded) {
        cache.values.insert(key, *loaded);
        // Keys only: keychain values are secrets.
        spdlog::info("{}cache add key: {}", kLogTag, key.toStdString());
    }
    return loaded;
}

void BLUserDefaultsUtil::setKeyChain(const QString& value, const QString& key)
{
    // A null value is refused but an empty one is saved: isNull is true for a default-constructed
    // QString, not for an empty text.
    if (key.isEmpty() || value.isNull())
        return;
    KeychainCache& cache = keychainCache();
    QMutexLocker lock(&cache.mutex);
    // The keychain is written first. The cache entry is then replaced, and a removal is logged
    // only when an old entry existed.
    BLUserKeyChainUtil::saveData(value, key);
    if (cache.values.remove(key))
        spdlog::info("{}cache remove key: {}", kLogTag, key.toStdString());
    cache.values.insert(key, value);
    spdlog::info("{}cache add key: {}", kLogTag, key.toStdString());
}

void BLUserDefaultsUtil::removeKeyChainWithKey(const QString& key)
{
    if (key.isEmpty())
        return;
    KeychainCache& cache = keychainCache();
    QMutexLocker lock(&cache.mutex);
    BLUserKeyChainUtil::deleteData(key);
    if (cache.values.remove(key))
        spdlog::info("{}cache remove key: {}", kLogTag, key.toStdString());
}

void BLUserDefaultsUtil::deleteAllKeyChain()
{
    KeychainCache& cache = keychainCache();
    QMutexLocker lock(&cache.mutex);
    // Every keychain entry is deleted, and the cache is emptied with it so it serves no value the
    // keychain no longer holds.
    BLUserKeyChainUtil::deleteAllData();
    if (!cache.values.isEmpty()) {
        cache.values.clear();
        spdlog::info("{}cache cleared", kLogTag);
    }
}
