#pragma once
// Decides whether a request may go out. A version table (path prefix to
// version, from the "api_version_config" user default) holds back a
// request whose prefix already succeeded at the current version; an
// interval table (path to minimum seconds between successes) holds back a
// request that succeeded too recently. Forced requests always pass. Both
// tables start empty in this system, so every request passes.
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <mutex>
#include <optional>

class BLAPIFilter {
public:
    static constexpr const char* kApiVersionConfigKey = "api_version_config";

    static BLAPIFilter& instance();

    bool checkIfNeedStartRequestWithPassKey(const QString& passKey, bool isForceToLoad);
    // Records a success of the path (after code 200).
    void checkAndSaveLoacalDataWithPassKey(const QString& passKey);
    // Replaces the version table from a configuration's "configversion"
    // array of {"url", "version"} and stores it.
    void updatePassKeyDicOfVersionLimited(const QJsonObject& configuration);
    // Forgets every version, succeeded version and success time.
    void cleanupAPILimitedData();

    // The first prefix of the version table that occurs in path + "?".
    QString keyInVersionControlledWithPassKey(const QString& passKey);
    bool isNeedStartRequestInVersionControlledWithKey(const QString& key);
    bool isNeedStartRequestInTimeControlledWithPassKey(const QString& passKey);
    QString lastRequestSucceedVersionForPassKey(const QString& key) const;
    void setRequestSucceedVersion(const QString& version, const QString& key);
    // Milliseconds since 1970 of the path's last success.
    std::optional<qint64> lastRequestSucceedTimeForPassKey(const QString& passKey) const;
    void setRequestSucceedTime(qint64 milliseconds, const QString& passKey);

    void loadVersionLimitedData();
    void initTimeLimitedData();

    static QString succeedVersionKey(const QString& key);
    static QString succeedTimeKey(const QString& passKey);

private:
    BLAPIFilter();
    QString keyLocked(const QString& passKey) const;
    QString versionLocked(const QString& key) const;

    mutable std::mutex m_versionMutex;
    QList<QPair<QString, QString>> m_versionTable; // prefix, version; in table order
    QHash<QString, QString> m_intervalTable;        // path, seconds as text
};
