#pragma once
// Facts about the device the client pretends to run on. The logical screen
// and the OS version are settings (the desktop has no phone screen or phone
// OS); model and name come from the machine; the device identifier is a
// UUID kept in the profile folder so it survives restarts.
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace platform {

struct ScreenSize {
    int width = 375; // points
    int height = 667;
    int scale = 2;
    bool operator==(const ScreenSize&) const = default;
};

class DeviceFacts {
public:
    // BL_SCREEN ("WxH@S", or "WxH" with the scale of that size's phone:
    // 2, and 3 for 414x736), default 375x667@2. Sizes 320x480, 320x568,
    // 375x667 and 414x736 with scale 1 to 3. Anything else gives the
    // default here; the client refuses to start with it (screenError()).
    static ScreenSize screen();
    static std::optional<ScreenSize> parseScreen(const QString& text);
    // Why BL_SCREEN cannot be used, or nothing when it is unset or usable.
    static std::optional<QString> screenError();

    // BL_OS_VERSION, default "9.3"; a version below 8.0 or unreadable gives
    // the default.
    static QString osVersion();
    static std::optional<QString> parseOsVersion(const QString& text);

    // The kernel's machine name (uname), e.g. "x86_64".
    static QString machine();
    // The host name.
    static QString deviceName();
    // A UUID kept in the profile file "device-id", created once.
    static QString deviceIdentifier();

    // Reachability of the default route: true when the network is online
    // (QNetworkInformation where a backend exists, else any running
    // non-loopback interface).
    static bool networkReachable();
    // Calls `changed` on the main thread each time the network's
    // reachability changes, until the caller breaks the connection. Main
    // thread only; an invalid connection when nothing reports changes here
    // (no network-information backend).
    static QMetaObject::Connection observeNetworkReachability(std::function<void()> changed);

    // The user agent of the platform's web view, which its requests carry.
    static QString webUserAgent();
};

} // namespace platform
