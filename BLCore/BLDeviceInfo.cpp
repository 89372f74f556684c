/*
 * Answers questions about the running device by passing them to platform::DeviceFacts and adding
 * only formatting: a version number read from the version text, the screen size as a pixel string,
 * and a CPU name mapped from the machine string. The SIM and Wi-Fi answers are fixed.
 */
#include "BLCore/BLDeviceInfo.h"

#include "platform/DeviceFacts.h"

#include <QRegularExpression>

double BLDeviceInfo::getOSVersionFloat()
{
    // The leading number of the version text: "9.3.5" is 9.3, as screens
    // compare it with 8.0.
    static const QRegularExpression leadingNumber(QStringLiteral(R"(^\s*\d+(\.\d+)?)"));
    const QRegularExpressionMatch match = leadingNumber.match(getOSVersionString());
    // Text with no leading number, empty text included, gives 0. The pattern allows leading blanks
    // and the match is trimmed before conversion, so " 10.2 beta" gives 10.2.
    return match.hasMatch() ? match.captured(0).trimmed().toDouble() : 0;
}

QString BLDeviceInfo::getOSVersionString()
{
    return platform::DeviceFacts::osVersion();
}

QString BLDeviceInfo::getDeviceModel()
{
    return platform::DeviceFacts::machine();
}

QString BLDeviceInfo::getScreenSize()
{
    const platform::ScreenSize screen = platform::DeviceFacts::screen();
    // The point sizes are multiplied by the scale before formatting, so 320 by 568 points at scale
    // 2 gives "640x1136".
    return QStringLiteral("%1x%2").arg(screen.width * screen.scale).arg(screen.height * screen.scale);
}

QString BLDeviceInfo::openUDID()
{
    return platform::DeviceFacts::deviceIdentifier();
}

QString BLDeviceInfo::getDeviceName()
{
    return platform::DeviceFacts::deviceName();
}

QString BLDeviceInfo::cpuTypeForMachine(const QString& machine)
{
    if (machine == QLatin1String("aarch64") || machine == QLatin1String("arm64"))
        return QStringLiteral("ARM64");
    // armv7s is tested before armv7 because "armv7s" also starts with "armv7". Any other arm
    // prefix, such as armv6, gives ARMUNKNOW, and a machine that matches nothing gives an empty
    // string.
    if (machine.startsWith(QLatin1String("armv7s")))
        return QStringLiteral("ARMV7S");
    if (machine.startsWith(QLatin1String("armv7")))
        return QStringLiteral("ARMV7");
    if (machine.startsWith(QLatin1String("arm")))
        return QStringLiteral("ARMUNKNOW");
    if (machine == QLatin1String("x86_64") || machine == QLatin1String("i386") || machine == QLatin1String("i686"))
        return QStringLiteral("x86 ");
    return {};
}

QString BLDeviceInfo::getCPUType()
{
    return cpuTypeForMachine(platform::DeviceFacts::machine());
}

QString BLDeviceInfo::getUserAgent()
{
    return platform::DeviceFacts::webUserAgent();
}

bool BLDeviceInfo::isInsertedSIM()
{
    return false;
}

QString BLDeviceInfo::getWiFiBSSID()
{
    return {};
}
