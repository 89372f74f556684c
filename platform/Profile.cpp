/*
 * Resolves the profile folder once under a mutex, creates it on first read, and builds subfolder
 * and file paths from it. directory() takes the folder set by setDirectory or applyArguments, else
 * the BL_PROFILE_DIR environment variable, else a default under the home folder, and makes it
 * absolute. Each subfolder accessor goes through directory() and then creates its own folder with
 * ensureDirectory.
 */
#include "platform/Profile.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>

namespace platform {

namespace {

QMutex g_mutex;
QString g_directory;
// The folder last made sure of: directory() is read on every defaults
// access, so it asks the file system only when the folder changes.
QString g_ensured;

QString defaultDirectory()
{
    const QString fromEnv = qEnvironmentVariable("BL_PROFILE_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QDir::homePath() + QStringLiteral("/.local/share/bemolive/default");
}

QString subfolder(const QString& name)
{
    const QString path = Profile::directory() + QLatin1Char('/') + name;
    Profile::ensureDirectory(path);
    return path;
}

} // namespace

QString Profile::directory()
{
    QMutexLocker lock(&g_mutex);
    if (g_directory.isEmpty())
        g_directory = QDir(defaultDirectory()).absolutePath();
    // Only a successful ensure records the folder, so a failed mkpath is retried on the next call;
    // the path is returned either way.
    if (g_ensured != g_directory && ensureDirectory(g_directory))
        g_ensured = g_directory;
    return g_directory;
}

void Profile::setDirectory(const QString& path)
{
    QMutexLocker lock(&g_mutex);
    // An empty path clears the choice, so the next directory() falls back to the environment or
    // the default; clearing g_ensured makes the next read create the new folder.
    g_directory = path.isEmpty() ? QString() : QDir(path).absolutePath();
    g_ensured.clear();
}

void Profile::applyArguments(const QStringList& arguments)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        // Each match calls setDirectory, so the last one wins: "--profile a --profile=b" ends with
        // b. A trailing "--profile" with no value is ignored, and mid(10) drops the ten characters
        // of "--profile=".
        if (arg == QLatin1String("--profile") && i + 1 < arguments.size())
            setDirectory(arguments.at(i + 1));
        else if (arg.startsWith(QLatin1String("--profile=")))
            setDirectory(arg.mid(10));
    }
}

QString Profile::documentsPath() { return subfolder(QStringLiteral("Documents")); }
QString Profile::cachesPath() { return subfolder(QStringLiteral("Caches")); }
QString Profile::logsPath() { return subfolder(QStringLiteral("Logs")); }

QString Profile::filePath(const QString& name)
{
    return directory() + QLatin1Char('/') + name;
}

bool Profile::ensureDirectory(const QString& path)
{
    QDir dir(path);
    if (dir.exists())
        return true;
    if (!dir.mkpath(QStringLiteral(".")))
        return false;
    // Only the innermost folder gets owner-only permissions; parents made by mkpath keep the
    // default mode, and a folder that already exists is left as it is.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

} // namespace platform
