/*
 * Implements the request filter as a process-wide instance whose constructor loads the version
 * table from user defaults. A request that is not forced is first matched against the version
 * table and, when a prefix matches, judged by version alone; otherwise the interval table decides.
 * Successes are stored in user defaults under "<key>_requestSucceedVersion" and
 * "<path>_requestSucceedTime". m_versionMutex guards the version table only.
 */
#include "BLBusiness/API/BLAPIFilter.h"

#include <QJsonArray>

#include "BLCore/BLUserDefaultsUtil.h"
#include "BLCore/NSDictionary+BL.h"
#include "platform/Clock.h"

BLAPIFilter& BLAPIFilter::instance()
{
    // Function-local static: built on the first call, and C++ guarantees a single construction
    // across threads.
    static BLAPIFilter filter;
    return filter;
}

BLAPIFilter::BLAPIFilter()
{
    loadVersionLimitedData();
    initTimeLimitedData();
}

QString BLAPIFilter::succeedVersionKey(const QString& key)
{
    return QStringLiteral("%1_requestSucceedVersion").arg(key);
}

QString BLAPIFilter::succeedTimeKey(const QString& passKey)
{
    return QStringLiteral("%1_requestSucceedTime").arg(passKey);
}

void BLAPIFilter::loadVersionLimitedData()
{
    const std::optional<QJsonObject> stored =
        BLUserDefaultsUtil::dictionaryForKey(QString::fromLatin1(kApiVersionConfigKey));
    std::lock_guard lock(m_versionMutex);
    m_versionTable.clear();
    if (!stored)
        return;
    // QJsonObject keeps its keys sorted, so the reloaded table is in key order, and that order
    // decides which prefix keyLocked finds first.
    for (auto it = stored->begin(); it != stored->end(); ++it)
        m_versionTable.append({it.key(), BLDictionary::textForm(it.value())});
}

void BLAPIFilter::initTimeLimitedData()
{
    // No endpoint of this service is limited in time.
}

QString BLAPIFilter::keyLocked(const QString& passKey) const
{
    // The trailing "?" lets a key ending in "?" match only the whole path: "/room/list?" matches
    // "/room/list" but not "/room/listAll". Empty keys are skipped, and the first match in table
    // order wins.
    const QString probe = QStringLiteral("%1?").arg(passKey);
    for (const auto& [key, version] : m_versionTable) {
        if (!key.isEmpty() && probe.contains(key))
            return key;
    }
    return {};
}

QString BLAPIFilter::versionLocked(const QString& key) const
{
    for (const auto& [prefix, version] : m_versionTable) {
        if (prefix == key)
            return version;
    }
    return {};
}

QString BLAPIFilter::keyInVersionControlledWithPassKey(const QString& passKey)
{
    std::lock_guard lock(m_versionMutex);
    return keyLocked(passKey);
}

bool BLAPIFilter::isNeedStartRequestInVersionControlledWithKey(const QString& key)
{
    QString version;
    {
        std::lock_guard lock(m_versionMutex);
        version = versionLocked(key);
    }
    const QString succeeded = lastRequestSucceedVersionForPassKey(key);
    // Passes when no success is stored or it was at another version: with table version "3", a
    // stored "2" sends and a stored "3" holds back.
    return succeeded.isEmpty() || succeeded != version;
}

bool BLAPIFilter::isNeedStartRequestInTimeControlledWithPassKey(const QString& passKey)
{
    const QString interval = m_intervalTable.value(passKey);
    if (interval.isEmpty())
        return true;
    const std::optional<qint64> last = lastRequestSucceedTimeForPassKey(passKey);
    if (!last)
        return true;
    // E.g. interval "60" and a success 30 s ago: elapsed 30 lies in 0..60, so the request is held
    // back. After 61 s, or with a clock behind the stored time (negative elapsed), it goes out.
    const qint64 elapsedSeconds = (platform::Clock::shared().nowMs() - *last) / 1000;
    return !(elapsedSeconds >= 0 && elapsedSeconds <= BLDictionary::leadingInteger(interval));
}

bool BLAPIFilter::checkIfNeedStartRequestWithPassKey(const QString& passKey, bool isForceToLoad)
{
    if (isForceToLoad)
        return true;
    const QString key = keyInVersionControlledWithPassKey(passKey);
    if (!key.isEmpty())
        return isNeedStartRequestInVersionControlledWithKey(key);
    return isNeedStartRequestInTimeControlledWithPassKey(passKey);
}

void BLAPIFilter::checkAndSaveLoacalDataWithPassKey(const QString& passKey)
{
    {
        std::lock_guard lock(m_versionMutex);
        const QString key = keyLocked(passKey);
        // Stores the table's current version for the matched prefix, so later checks hold the
        // prefix back until the table's version changes.
        if (!key.isEmpty())
            BLUserDefaultsUtil::setLocalDataString(versionLocked(key), succeedVersionKey(key));
    }
    if (m_intervalTable.contains(passKey))
        setRequestSucceedTime(platform::Clock::shared().nowMs(), passKey);
}

void BLAPIFilter::updatePassKeyDicOfVersionLimited(const QJsonObject& configuration)
{
    QList<QPair<QString, QString>> table;
    QJsonObject stored;
    for (const QJsonValue& element : configuration.value(QLatin1String("configversion")).toArray()) {
        const QJsonObject entry = element.toObject();
        if (entry.isEmpty())
            continue;
        // A url "room/list" becomes the prefix "/room/list", and the version is kept as decimal
        // text. Entries that are not non-empty objects are skipped.
        const QString key = QStringLiteral("/%1").arg(BLDictionary::stringForKey(entry, QStringLiteral("url")));
        const QString version = QString::number(BLDictionary::longlongForKey(entry, QStringLiteral("version")));
        table.append({key, version});
        stored.insert(key, version);
    }
    std::lock_guard lock(m_versionMutex);
    m_versionTable = table;
    BLUserDefaultsUtil::setDictionary(stored, QString::fromLatin1(kApiVersionConfigKey));
}

void BLAPIFilter::cleanupAPILimitedData()
{
    {
        std::lock_guard lock(m_versionMutex);
        // Succeeded versions are removed while the table still lists their prefixes, since
        // clearing it first would lose the keys to remove.
        for (const auto& [key, version] : m_versionTable)
            BLUserDefaultsUtil::removeLocalDataForKey(succeedVersionKey(key));
        m_versionTable.clear();
        BLUserDefaultsUtil::removeLocalDataForKey(QString::fromLatin1(kApiVersionConfigKey));
    }
    for (auto it = m_intervalTable.cbegin(); it != m_intervalTable.cend(); ++it)
        BLUserDefaultsUtil::removeLocalDataForKey(succeedTimeKey(it.key()));
}

QString BLAPIFilter::lastRequestSucceedVersionForPassKey(const QString& key) const
{
    const QJsonValue value = BLUserDefaultsUtil::getLocalDataString(succeedVersionKey(key));
    return value.isString() ? value.toString() : QString();
}

void BLAPIFilter::setRequestSucceedVersion(const QString& version, const QString& key)
{
    BLUserDefaultsUtil::setLocalDataString(version, succeedVersionKey(key));
}

std::optional<qint64> BLAPIFilter::lastRequestSucceedTimeForPassKey(const QString& passKey) const
{
    const QJsonValue value = BLUserDefaultsUtil::getLocalDataString(succeedTimeKey(passKey));
    // Only a stored number counts; anything else reads as no success, which lets the request pass.
    if (!value.isDouble())
        return std::nullopt;
    return value.toInteger();
}

void BLAPIFilter::setRequestSucceedTime(qint64 milliseconds, const QString& passKey)
{
    BLUserDefaultsUtil::setLocalDataString(milliseconds, succeedTimeKey(passKey));
}
