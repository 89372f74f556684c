#pragma once
// Colours in the screens come from the palette (BLUI/Common/BLColors.h). A
// colour written as hex text ("#FB5D51", "fb5d51", a "#fff" inside a style
// sheet) anywhere in BLUI but the palette breaks the rule; a colour number
// of six or eight hex digits (BLColors::rgb(0x6F7067)) is allowed in the
// palette and inside a file's style block (a `constexpr struct { ... } kName;`),
// where a colour of one screen belongs.
#include "tools/houserules/SourceText.h"
#include "tools/houserules/Violation.h"

#include <QList>

namespace houserules {

bool paletteRuleAppliesTo(const QString& file);
QList<Violation> paletteViolations(const QString& file, const SourceText& source);

} // namespace houserules
