// check-house-rules [ROOT]: reads the C++ sources under ROOT (default: the
// current folder) and prints each breach of the house rules as
// "file:line: rule: text" (see BLUI/README.md, "House rules").
// Exit status: 0 none found, 1 some found, 2 ROOT is no folder.
#include "tools/houserules/HouseRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() > 1) {
        std::fprintf(stderr, "usage: check-house-rules [ROOT]\n");
        return 2;
    }
    const QString root = arguments.isEmpty() ? QDir::currentPath() : arguments.first();
    if (!QFileInfo(root).isDir()) {
        std::fprintf(stderr, "check-house-rules: %s is no folder\n", qPrintable(root));
        return 2;
    }
    const QList<houserules::Violation> violations = houserules::checkTree(root);
    for (const houserules::Violation& violation : violations)
        std::printf("%s\n", violation.report().toUtf8().constData());
    if (!violations.isEmpty())
        std::fprintf(stderr, "check-house-rules: %lld violation(s); the rules and the way to follow each are in "
                             "BLUI/README.md, \"House rules\"\n", static_cast<long long>(violations.size()));
    return violations.isEmpty() ? 0 : 1;
}
