#pragma once
// Where the client sends its API requests and how long it waits. The API
// root is fixed at build time (BL_DEFAULT_API_ROOT) and may be overridden at
// run time by the environment variable BL_API_ROOT, so tests and local runs
// can point the client at a service on this machine. The application's
// version texts, which the "ua" header carries, live here too.
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

class BLHttpSettings {
public:
    struct Timeouts {
        std::chrono::milliseconds get{10000};
        std::chrono::milliseconds post{20000};
        std::chrono::milliseconds upload{30000};
    };

    // BL_API_ROOT when set, else the build's default; an override set by
    // setApiRoot() wins over both.
    static QString apiRoot();
    // A non-empty value replaces the root for this process; an empty one
    // goes back to the environment and build default.
    static void setApiRoot(const QString& root);
    static QString defaultApiRoot();

    static Timeouts timeouts();
    static void setTimeouts(const Timeouts& timeouts);
    static void resetTimeouts();

    // An answer body larger than this is refused rather than kept in memory.
    static qint64 maxAnswerBytes();
    static void setMaxAnswerBytes(qint64 bytes); // 0 or less restores the default
    // The answer bytes all requests may hold at once (BLHttpAnswerBudget).
    static qint64 maxAnswerBytesHeld();
    static void setMaxAnswerBytesHeld(qint64 bytes); // 0 or less restores the default

    // Transport policy: https anywhere; plain http only to a loopback host
    // (127.0.0.0/8, ::1, "localhost"). Anything else is never sent.
    static bool isAllowedAddress(const QUrl& url);
    static bool isLoopbackHost(const QString& host);

    // The application's "CFBundleVersion" (the build version, a build
    // setting), "CFBundleShortVersionString" (the released version: the Qt
    // application's version, else the project's) and "CFBundleDisplayName"
    // (the Qt application's display name, else the project's name).
    static QString bundleVersion();
    static QString bundleShortVersion();
    static QString bundleDisplayName();
};
