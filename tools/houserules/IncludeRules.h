#pragma once
// Two rules on #include lines:
//  - layer: a folder includes only from itself and the folders below it:
//    BLMain > BLUI > BLBusiness > realtime > BLCore > sdk > platform, with
//    hubprotocol (the wire protocol) under sdk and devserver only, devserver
//    on hubprotocol alone, and tools over every library of the client (not
//    BLMain, not devserver). platform includes nothing of the others.
//  - common-area: BLUI/Common includes no area of BLUI (BLUI/Shell, ...).
// Tests, benchmarks and fuzz targets reach every folder and are not checked.
#include "tools/houserules/SourceText.h"
#include "tools/houserules/Violation.h"

#include <QList>
#include <QSet>

namespace houserules {

// The folders whose sources the rules read.
QStringList checkedFolders();

// The first folder of a path under the root when it is a checked layer.
QString layerOf(const QString& file);

// `filesUnderRoot` (paths relative to the root) resolves an include
// written relative to its own folder.
QList<Violation> includeViolations(const QString& file, const SourceText& source,
                                   const QSet<QString>& filesUnderRoot);

} // namespace houserules
