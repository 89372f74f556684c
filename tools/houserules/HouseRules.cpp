/*
 * Runs every rule over the .h and .cpp files of the checked folders and returns their violations
 * in one list. Each file is read once into a SourceText keyed by its path relative to the root.
 * The include rule also gets the set of all those paths. The guard rule gets the bare code of the
 * file's whole class, which classCode gathers from the same sorted map.
 */
#include "tools/houserules/HouseRules.h"

#include "tools/houserules/GuardRule.h"
#include "tools/houserules/IncludeRules.h"
#include "tools/houserules/PaletteRule.h"
#include "tools/houserules/SourceText.h"
#include "tools/houserules/TimerRule.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <tuple>

namespace houserules {

namespace {

// The C++ sources under the root that belong to a checked folder, by
// their path relative to it.
QMap<QString, SourceText> readSources(const QDir& root)
{
    QMap<QString, SourceText> sources;
    for (const QString& folder : checkedFolders()) {
        QDirIterator it(root.filePath(folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            // A file that cannot be opened is skipped without a report.
            if (file.open(QIODevice::ReadOnly))
                sources.insert(root.relativeFilePath(file.fileName()), SourceText(QString::fromUtf8(file.readAll())));
        }
    }
    return sources;
}

// The bare code of every file of the class a file belongs to:
// BLUI/Live/BLLiveViewController+Actions.cpp belongs to BLLiveViewController
// (.h, .cpp and every +Part.cpp beside them).
QString classCode(const QString& file, const QMap<QString, SourceText>& sources)
{
    const QString folder = file.section(u'/', 0, -2) + u'/';
    const QString name = file.section(u'/', -1);
    qsizetype cut = name.indexOf(u'+');
    if (cut < 0)
        cut = name.indexOf(u'.');
    const QString stem = folder + name.left(cut);
    QString code;
    // QMap keeps its keys sorted, so every path that starts with the stem follows lowerBound(stem)
    // in one run. For BLUI/Live/X+Actions.cpp the stem is BLUI/Live/X, which takes X.h, X.cpp and
    // X+Actions.cpp, while the check on the next character leaves out XExtra.h.
    for (auto it = sources.lowerBound(stem); it != sources.end() && it.key().startsWith(stem); ++it) {
        const QChar after = it.key().at(stem.size());
        if (after == u'.' || after == u'+')
            code += it.value().bare() + u'\n';
    }
    return code;
}

} // namespace

QList<Violation> checkTree(const QString& root)
{
    const QDir rootDir(root);
    const QMap<QString, SourceText> sources = readSources(rootDir);
    const QList<QString> keys = sources.keys();
    const QSet<QString> files(keys.begin(), keys.end());
    QList<Violation> found;
    for (auto it = sources.begin(); it != sources.end(); ++it) {
        const QString& file = it.key();
        const SourceText& source = it.value();
        if (paletteRuleAppliesTo(file))
            found += paletteViolations(file, source);
        if (timerRuleAppliesTo(file))
            found += timerViolations(file, source);
        found += includeViolations(file, source, files);
        if (guardRuleAppliesTo(file))
            found += guardViolations(file, source, classCode(file, sources));
    }
    // The sort is stable, so findings on the same line of a file keep the order in which the rules
    // ran: palette, timer, include, then guard.
    std::stable_sort(found.begin(), found.end(), [](const Violation& a, const Violation& b) {
        return std::tie(a.file, a.line) < std::tie(b.file, b.line);
    });
    return found;
}

} // namespace houserules
