#pragma once
// Paths the automation channel accepts: only files inside the profile
// folder (its socket, the pictures it grabs), checked after symbolic links
// and ".." are resolved, so no request can write elsewhere.
#include <QString>

#include <optional>

namespace platform {

class ProfileFile {
public:
    // The absolute path of a file directly or deeper inside the profile
    // folder, whose folder exists and which is not itself a symbolic
    // link; else nothing, with the reason in `error`. A relative path is
    // taken from `base` (the profile folder when empty).
    static std::optional<QString> resolve(const QString& path, QString* error, const QString& base = QString());
};

} // namespace platform
