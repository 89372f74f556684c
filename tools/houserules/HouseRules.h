#pragma once
// The house rules of the source tree, checked by reading the code (see
// BLUI/README.md, "House rules"): palette, timer, common-area, layer and
// guard, each in its own file here. It checks style only: what the code
// may write where, never what it does or how much of it is tested.
#include "tools/houserules/Violation.h"

#include <QList>
#include <QString>

namespace houserules {

// Every violation of the C++ sources (.h, .cpp) under `root`, ordered by
// file and line. Folders that are no part of the sources (build folders,
// hidden ones) are skipped.
QList<Violation> checkTree(const QString& root);

} // namespace houserules
