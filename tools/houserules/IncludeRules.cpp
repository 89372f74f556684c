/*
 * Checks each #include of a file in a layer folder against the table of what each top folder may
 * include, and flags BLUI/Common files that include another area of BLUI. A written path is first
 * resolved to a path under the root. A path that cannot be resolved counts as a system or library
 * header and is not checked. The same table names the folders that checkTree reads.
 */
#include "tools/houserules/IncludeRules.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>

namespace houserules {

namespace {

// What each folder may include from (itself included).
const QHash<QString, QStringList>& allowedIncludes()
{
    // The list runs from the top layer down, so each slice from an index onward is one layer with
    // all the layers below it: client.mid(3) is BLCore, sdk and platform, and client.mid(1) starts
    // at BLBusiness.
    static const QStringList client = {QStringLiteral("BLUI"), QStringLiteral("BLBusiness"), QStringLiteral("realtime"),
                                       QStringLiteral("BLCore"), QStringLiteral("sdk"), QStringLiteral("platform")};
    static const QHash<QString, QStringList> allowed = {
        {QStringLiteral("platform"), {QStringLiteral("platform"), QStringLiteral("imageformat")}},
        {QStringLiteral("hubprotocol"), {QStringLiteral("hubprotocol")}},
        {QStringLiteral("imageformat"), {QStringLiteral("imageformat")}},
        {QStringLiteral("sdk"), {QStringLiteral("sdk"), QStringLiteral("hubprotocol"), QStringLiteral("platform")}},
        {QStringLiteral("BLCore"), client.mid(3)},
        {QStringLiteral("realtime"), client.mid(2)},
        {QStringLiteral("BLBusiness"), client.mid(1)},
        {QStringLiteral("BLUI"), client},
        {QStringLiteral("BLMain"), QStringList{QStringLiteral("BLMain")} + client},
        {QStringLiteral("devserver"), {QStringLiteral("devserver"), QStringLiteral("hubprotocol"), QStringLiteral("imageformat")}},
        {QStringLiteral("tools"), QStringList{QStringLiteral("tools"), QStringLiteral("hubprotocol")} + client},
    };
    return allowed;
}

QString firstFolder(const QString& path)
{
    const qsizetype slash = path.indexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

// The included file as a path under the root, or empty for a header of
// the system or a library.
QString includedPath(const QString& file, const QString& written, bool quoted, const QSet<QString>& filesUnderRoot)
{
    // A path whose first folder is in the table counts as written from the root, whether it is
    // quoted or in angle brackets.
    if (allowedIncludes().contains(firstFolder(written)))
        return written;
    if (!quoted)
        return {};
    // cleanPath folds ../ away, so "../Common/B.h" written in BLUI/Live/A.cpp becomes
    // BLUI/Common/B.h. A quoted name that is no file under the root is taken as a library header
    // and yields empty.
    const QString besideFile = QDir::cleanPath(file.section(u'/', 0, -2) + u'/' + written);
    return filesUnderRoot.contains(besideFile) ? besideFile : QString();
}

} // namespace

QStringList checkedFolders()
{
    return allowedIncludes().keys();
}

QString layerOf(const QString& file)
{
    const QString folder = firstFolder(file);
    return allowedIncludes().contains(folder) ? folder : QString();
}

QList<Violation> includeViolations(const QString& file, const SourceText& source, const QSet<QString>& filesUnderRoot)
{
    const QString layer = layerOf(file);
    if (layer.isEmpty())
        return {};
    // The search runs on code(), not bare(): comments are blanked there, so a commented-out
    // include is skipped, while the quoted path stays readable.
    static const QRegularExpression include(QStringLiteral("^[ \\t]*#[ \\t]*include[ \\t]*([<\"])([^>\"\\n]+)[>\"]"),
                                            QRegularExpression::MultilineOption);
    const bool inCommon = file.startsWith(QLatin1String("BLUI/Common/"));
    QList<Violation> found;
    for (auto it = include.globalMatch(source.code()); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString target = includedPath(file, match.captured(2).trimmed(), match.captured(1) == u'"', filesUnderRoot);
        if (target.isEmpty())
            continue;
        const int line = source.lineAt(match.capturedStart(2));
        const QString targetLayer = firstFolder(target);
        const QStringList& allowed = allowedIncludes()[layer];
        // The common-area check runs only when the layer check passes, so one include yields at
        // most one violation. BLUI/Common including BLUI/Shell/Y.h passes the layer check, since
        // BLUI may include BLUI, and is then caught as common-area.
        if (!allowed.contains(targetLayer)) {
            found.append({file, line, QStringLiteral("layer"),
                          QStringLiteral("%1 includes %2, which runs up a layer: %1 may include %3")
                              .arg(layer, target, allowed.join(QStringLiteral(", ")))});
        } else if (inCommon && target.startsWith(QLatin1String("BLUI/")) && !target.startsWith(QLatin1String("BLUI/Common/"))) {
            found.append({file, line, QStringLiteral("common-area"),
                          QStringLiteral("BLUI/Common includes %1 of an area: move what both use into BLUI/Common, "
                                         "or let the area hand it in through a delegate")
                              .arg(target)});
        }
    }
    return found;
}

} // namespace houserules
