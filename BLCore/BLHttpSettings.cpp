/*
 * Holds the process's HTTP settings: the API root, the timeouts, the answer size bounds, the
 * transport policy and the version texts. The root override and the timeouts share one mutex,
 * while the two size bounds are atomics read without it. apiRoot checks the override first, then
 * the environment variable (read again on each call), then the build default. Both size setters
 * turn a value of zero or less back into its default.
 */
#include "BLCore/BLHttpSettings.h"

#include "platform/Loopback.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMutex>

#include <atomic>

#ifndef BL_DEFAULT_API_ROOT
// The root used when neither setApiRoot nor BL_API_ROOT gives one; a build may define its own.
#define BL_DEFAULT_API_ROOT "https://api.bemolive.example/api/"
#endif
#ifndef BL_APP_VERSION
#define BL_APP_VERSION "1.0.0"
#endif

namespace {

constexpr const char* kApiRootVariable = "BL_API_ROOT";
constexpr const char* kDefaultDisplayName = "bemolive";
// An answer of the service is a page of twenty rows, some kilobytes; the
// document parsed from a dense list costs some ten times its text, so a
// larger bound would let one answer cost the client hundreds of megabytes.
constexpr qint64 kDefaultMaxAnswerBytes = 8 * 1024 * 1024;
// Three answers of the largest size at once: with what is parsed from
// them, some three hundred megabytes at the most.
constexpr qint64 kDefaultMaxAnswerBytesHeld = 24 * 1024 * 1024;

// Atomics, so the size bounds can be read from any thread without taking the settings mutex.
std::atomic<qint64> g_maxAnswerBytes{kDefaultMaxAnswerBytes};
std::atomic<qint64> g_maxAnswerBytesHeld{kDefaultMaxAnswerBytesHeld};

// Function-local statics are built on first use, and that first build is thread-safe, so no order
// of static initialisation across files matters.
QMutex& settingsMutex()
{
    static QMutex mutex;
    return mutex;
}

QString& rootOverride()
{
    static QString value;
    return value;
}

BLHttpSettings::Timeouts& currentTimeouts()
{
    static BLHttpSettings::Timeouts value;
    return value;
}

} // namespace

QString BLHttpSettings::defaultApiRoot()
{
    return QStringLiteral(BL_DEFAULT_API_ROOT);
}

QString BLHttpSettings::apiRoot()
{
    {
        // The lock covers only the override; it is released before the environment is read.
        QMutexLocker lock(&settingsMutex());
        if (!rootOverride().isEmpty())
            return rootOverride();
    }
    const QString fromEnvironment = qEnvironmentVariable(kApiRootVariable);
    return fromEnvironment.isEmpty() ? defaultApiRoot() : fromEnvironment;
}

void BLHttpSettings::setApiRoot(const QString& root)
{
    QMutexLocker lock(&settingsMutex());
    rootOverride() = root;
}

BLHttpSettings::Timeouts BLHttpSettings::timeouts()
{
    // Returns a copy taken under the lock, so a concurrent setTimeouts is seen either whole or not
    // at all.
    QMutexLocker lock(&settingsMutex());
    return currentTimeouts();
}

void BLHttpSettings::setTimeouts(const Timeouts& timeouts)
{
    QMutexLocker lock(&settingsMutex());
    currentTimeouts() = timeouts;
}

void BLHttpSettings::resetTimeouts()
{
    setTimeouts(Timeouts{});
}

qint64 BLHttpSettings::maxAnswerBytes()
{
    return g_maxAnswerBytes.load();
}

void BLHttpSettings::setMaxAnswerBytes(qint64 bytes)
{
    // For example, setMaxAnswerBytes(0) or setMaxAnswerBytes(-5) stores 8 * 1024 * 1024 = 8388608.
    g_maxAnswerBytes.store(bytes > 0 ? bytes : kDefaultMaxAnswerBytes);
}

qint64 BLHttpSettings::maxAnswerBytesHeld()
{
    return g_maxAnswerBytesHeld.load();
}

void BLHttpSettings::setMaxAnswerBytesHeld(qint64 bytes)
{
    g_maxAnswerBytesHeld.store(bytes > 0 ? bytes : kDefaultMaxAnswerBytesHeld);
}

bool BLHttpSettings::isLoopbackHost(const QString& host)
{
    return platform::isLoopbackHost(host);
}

bool BLHttpSettings::isAllowedAddress(const QUrl& url)
{
    // A relative or hostless URL is refused before its scheme is looked at.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    // The scheme is lowercased first, so "HTTPS" passes as well.
    if (scheme == QLatin1String("https"))
        return true;
    // For example, http to a loopback host passes, http to any other host fails, and any scheme
    // other than http or https fails.
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

QString BLHttpSettings::bundleVersion()
{
    return QStringLiteral(BL_BUILD_VERSION);
}

QString BLHttpSettings::bundleShortVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    // Falls back to the compiled BL_APP_VERSION when the application has set no version.
    return version.isEmpty() ? QStringLiteral(BL_APP_VERSION) : version;
}

QString BLHttpSettings::bundleDisplayName()
{
    QString name;
    // Only a QGuiApplication has a display name; a core-only application, or no application at all
    // (qobject_cast of null is null), takes the application name.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        name = QGuiApplication::applicationDisplayName();
    else
        name = QCoreApplication::applicationName();
    return name.isEmpty() ? QString::fromLatin1(kDefaultDisplayName) : name;
}
