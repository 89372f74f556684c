/*
 * Answers questions about the phone the client pretends to be. The screen and OS version come from
 * the BL_SCREEN and BL_OS_VERSION environment variables. They are checked against a table of
 * supported sizes and a minimum major version, and fall back to defaults with a warning. Machine
 * and host names come from the system. The device identifier is a UUID read from or written to the
 * profile folder, cached per path under a mutex. Reachability asks QNetworkInformation on the main
 * thread, else the network interfaces.
 */
#include "platform/DeviceFacts.h"

#include <QFile>
#include <QHostInfo>
#include <QMutex>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QUuid>
#include <QVersionNumber>

#include <array>
#include <sys/utsname.h>

#include "platform/Dispatch.h"
#include "platform/Profile.h"

namespace platform {

namespace {

constexpr const char* kDefaultOsVersion = "9.3";
constexpr int kMinimumOsMajor = 8;
// The highest scale parseScreen accepts, and the bound quoted in screenError's message.
constexpr int kMaxScale = 3;
constexpr const char* kDeviceIdFile = "device-id";

// The phone screens the layouts were drawn for, in points, with the scale
// of the phone that has each.
struct SupportedScreen {
    int width;
    int height;
    int phoneScale;
};
constexpr std::array<SupportedScreen, 4> kSupportedScreens{{
    {320, 480, 2},
    {320, 568, 2},
    {375, 667, 2},
    {414, 736, 3},
}};

// Guards the cached identifier and its path, and is held across the file read and write.
QMutex g_deviceIdMutex;
// The identifier read last, with the file it came from: the "ua" header of
// every request asks for it, so the file is read once per profile.
QString g_cachedIdPath;
QString g_cachedId;

std::optional<QString> readDeviceId(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 128 bytes are read, and surrounding whitespace, such as the newline deviceIdentifier
    // writes, is trimmed before the UUID check.
    const QString text = QString::fromLatin1(file.read(128)).trimmed();
    if (QUuid::fromString(text).isNull())
        return std::nullopt;
    return text;
}

bool anyInterfaceUp()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        // A loopback interface alone does not count as reachable.
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack))
            return true;
    }
    return false;
}

} // namespace

std::optional<ScreenSize> DeviceFacts::parseScreen(const QString& text)
{
    // Width and height of one to four digits, an optional one-digit scale, and spaces allowed
    // around them. "414x736" matches with no scale and gets 3 from the table. "375x667@5" matches
    // the pattern but fails the scale check.
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*(\d{1,4})x(\d{1,4})(?:@(\d))?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int width = match.captured(1).toInt();
    const int height = match.captured(2).toInt();
    for (const SupportedScreen& supported : kSupportedScreens) {
        if (width != supported.width || height != supported.height)
            continue;
        const int scale = match.hasCaptured(3) ? match.captured(3).toInt() : supported.phoneScale;
        // A scale of 0, or of 4 to 9, rejects the text even though its size is supported.
        if (scale < 1 || scale > kMaxScale)
            return std::nullopt;
        return ScreenSize{width, height, scale};
    }
    return std::nullopt;
}

std::optional<QString> DeviceFacts::screenError()
{
    const QString configured = qEnvironmentVariable("BL_SCREEN");
    if (configured.isEmpty() || parseScreen(configured))
        return std::nullopt;
    QStringList sizes;
    for (const SupportedScreen& supported : kSupportedScreens)
        sizes << QStringLiteral("%1x%2").arg(supported.width).arg(supported.height);
    // Split off so that the message reads "320x480, 320x568, 375x667 or 414x736".
    const QString last = sizes.takeLast();
    return QStringLiteral("BL_SCREEN=%1 is not a supported screen: use %2 or %3, "
                          "optionally with a scale of 1 to %4 (375x667@2)")
        .arg(configured, sizes.join(QStringLiteral(", ")), last)
        .arg(kMaxScale);
}

ScreenSize DeviceFacts::screen()
{
    const QString configured = qEnvironmentVariable("BL_SCREEN");
    if (configured.isEmpty())
        return {};
    if (const auto size = parseScreen(configured))
        return *size;
    qWarning("BL_SCREEN=%s is not a supported screen; using 375x667@2", qPrintable(configured));
    return {};
}

std::optional<QString> DeviceFacts::parseOsVersion(const QString& text)
{
    const QString trimmed = text.trimmed();
    static const QRegularExpression pattern(QStringLiteral(R"(^\d{1,3}(\.\d{1,3}){0,2}$)"));
    if (!pattern.match(trimmed).hasMatch())
        return std::nullopt;
    if (QVersionNumber::fromString(trimmed).majorVersion() < kMinimumOsMajor)
        return std::nullopt;
    return trimmed;
}

QString DeviceFacts::osVersion()
{
    const QString configured = qEnvironmentVariable("BL_OS_VERSION");
    if (configured.isEmpty())
        return QString::fromLatin1(kDefaultOsVersion);
    if (const auto version = parseOsVersion(configured))
        return *version;
    qWarning("BL_OS_VERSION=%s is not a version of 8.0 or later; using %s", qPrintable(configured),
             kDefaultOsVersion);
    return QString::fromLatin1(kDefaultOsVersion);
}

QString DeviceFacts::machine()
{
    struct utsname name {};
    // A failing uname gives an empty name.
    if (::uname(&name) != 0)
        return {};
    return QString::fromUtf8(name.machine);
}

QString DeviceFacts::deviceName()
{
    return QHostInfo::localHostName();
}

QString DeviceFacts::deviceIdentifier()
{
    const QString path = Profile::filePath(QString::fromLatin1(kDeviceIdFile));
    QMutexLocker lock(&g_deviceIdMutex);
    // A changed profile path misses the cache, so switching profiles rereads that profile's file.
    if (path == g_cachedIdPath)
        return g_cachedId;
    QString id;
    if (const auto existing = readDeviceId(path)) {
        id = *existing;
    } else {
        // A missing or unreadable file, or text that is not a UUID, gets a new uppercase UUID
        // without braces.
        id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        QSaveFile file(path);
        // QSaveFile replaces the old file only on commit. If writing fails, the new id is still
        // cached and returned, so it stays fixed only for this process.
        if (file.open(QIODevice::WriteOnly)) {
            file.write(id.toLatin1() + '\n');
            file.commit();
        }
    }
    g_cachedIdPath = path;
    g_cachedId = id;
    return id;
}

bool DeviceFacts::networkReachable()
{
    // QNetworkInformation lives on the main thread; elsewhere, or without a
    // backend, the interfaces tell.
    if (dispatch::isMainThread()) {
        if (QNetworkInformation::instance() || QNetworkInformation::loadDefaultBackend()) {
            const auto reachability = QNetworkInformation::instance()->reachability();
            // Unknown reachability falls through to the interface check.
            if (reachability != QNetworkInformation::Reachability::Unknown)
                return reachability == QNetworkInformation::Reachability::Online;
        }
    }
    return anyInterfaceUp();
}

QMetaObject::Connection DeviceFacts::observeNetworkReachability(std::function<void()> changed)
{
    if (!dispatch::isMainThread() || !(QNetworkInformation::instance() || QNetworkInformation::loadDefaultBackend()))
        return {};
    QNetworkInformation* information = QNetworkInformation::instance();
    // With the information object as the context, the callback runs on that object's thread and
    // stops when the object is destroyed.
    return QObject::connect(information, &QNetworkInformation::reachabilityChanged, information,
                            [changed = std::move(changed)] { changed(); });
}

QString DeviceFacts::webUserAgent()
{
    // On an x86_64 machine this gives "Mozilla/5.0 (Linux; x86_64) bemolive WebView".
    return QStringLiteral("Mozilla/5.0 (Linux; %1) bemolive WebView").arg(machine());
}

} // namespace platform
