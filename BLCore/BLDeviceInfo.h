#pragma once
// The device facts of the "ua" header and the OS version screens compare.
#include <QString>

class BLDeviceInfo {
public:
    // The leading number of the version text ("9.3.5" gives 9.3).
    static double getOSVersionFloat();
    static QString getOSVersionString();
    static QString getDeviceModel();
    // "%dx%d" of the screen in pixels (points times scale), e.g. "750x1334".
    static QString getScreenSize();
    static QString openUDID();
    static QString getDeviceName();
    // "ARM64", "ARMV7", "x86 " (with the trailing blank) or "".
    static QString getCPUType();
    static QString cpuTypeForMachine(const QString& machine);
    // The user agent of the platform's web view ("navigator.userAgent").
    // Its web view runs no scripts, so the text is read from the platform
    // at once, on any thread.
    static QString getUserAgent();
    // No SIM and no Wi-Fi access point on this platform.
    static bool isInsertedSIM();
    static QString getWiFiBSSID();
};
