#pragma once
// The profile folder: everything a running client keeps (defaults, keychain,
// Documents, logs, caches) lives in it, so two clients with two profiles run
// side by side. Chosen by --profile DIR, else BL_PROFILE_DIR, else a folder
// under ~/.local/share/bemolive/.
#include <QString>
#include <QStringList>

namespace platform {

class Profile {
public:
    static QString directory();
    static void setDirectory(const QString& path);
    // Takes --profile DIR (or --profile=DIR) from the command line.
    static void applyArguments(const QStringList& arguments);

    static QString documentsPath();
    static QString cachesPath();
    static QString logsPath();
    // A file directly in the profile folder.
    static QString filePath(const QString& name);

    // Creates the folder (mode 0700) with its parents; true when it exists.
    static bool ensureDirectory(const QString& path);
};

} // namespace platform
