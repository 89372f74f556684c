/*
 * Turns a requested path into an absolute one inside the canonical profile folder, or refuses it
 * with a reason in `error`. The folder part is canonicalized so that symbolic links and ".."
 * cannot lead outside, and the last name is kept as written.
 */
#include "platform/automation/ProfileFile.h"

#include "platform/Profile.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

std::optional<QString> ProfileFile::resolve(const QString& path, QString* error, const QString& base)
{
    // canonicalFilePath is empty when the folder does not exist, so a missing profile folder fails
    // here.
    const QString profile = QFileInfo(Profile::directory()).canonicalFilePath();
    if (profile.isEmpty()) {
        *error = QStringLiteral("the profile folder %1 cannot be made").arg(Profile::directory());
        return std::nullopt;
    }
    if (path.isEmpty()) {
        *error = QStringLiteral("the path is empty");
        return std::nullopt;
    }
    const QString absolute = QDir::cleanPath(QDir(base.isEmpty() ? profile : base).absoluteFilePath(path));
    const QFileInfo file(absolute);
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (folder.isEmpty()) {
        *error = QStringLiteral("the folder %1 does not exist").arg(file.absolutePath());
        return std::nullopt;
    }
    // Comparing against the folder plus a slash keeps a sibling such as "/p/profile2" from passing
    // as inside "/p/profile".
    if (folder != profile && !folder.startsWith(profile + QLatin1Char('/'))) {
        *error = QStringLiteral("%1 is not inside the profile folder %2").arg(absolute, profile);
        return std::nullopt;
    }
    // The last name is not canonicalized, so a symbolic link there is refused rather than
    // followed.
    if (file.fileName().isEmpty() || file.isSymLink() || file.isDir()) {
        *error = QStringLiteral("%1 does not name a file").arg(absolute);
        return std::nullopt;
    }
    // Built from the canonical folder, so the result names the very file the checks passed.
    return folder + QLatin1Char('/') + file.fileName();
}

} // namespace platform
