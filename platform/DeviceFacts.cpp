#include "platform/DeviceFacts.h"

#include <QFile>
#include <QHostInfo>
#include <QMutex>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSaveFile>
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
constexpr int kMaxScale = 3;
constexpr const char* kDeviceIdFile = "device-id";

// The phone screens the layouts were drawn for, in points.
constexpr std::array<std::pair<int, int>, 4> kSupportedScreens{{
    {320, 480},
    {320, 568},
    {375, 667},
    {414, 736},
}};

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
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack))
            return true;
    }
    return false;
}

} // namespace

std::optional<ScreenSize> DeviceFacts::parseScreen(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*(\d{1,4})x(\d{1,4})@(\d)\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const ScreenSize size{match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()};
    if (size.scale < 1 || size.scale > kMaxScale)
        return std::nullopt;
    for (const auto& [width, height] : kSupportedScreens) {
        if (size.width == width && size.height == height)
            return size;
    }
    return std::nullopt;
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
    if (path == g_cachedIdPath)
        return g_cachedId;
    QString id;
    if (const auto existing = readDeviceId(path)) {
        id = *existing;
    } else {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        QSaveFile file(path);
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
            if (reachability != QNetworkInformation::Reachability::Unknown)
                return reachability == QNetworkInformation::Reachability::Online;
        }
    }
    return anyInterfaceUp();
}

} // namespace platform
