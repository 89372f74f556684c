#pragma once
// The system font: sizes are given in points and become pixel sizes, since
// the window draws logical points 1:1; the family is the system sans, with
// Noto Sans CJK first so that Chinese texts render, then Noto Color Emoji so
// that emoji render in colour.
#include <QFont>

namespace platform {

QFont systemFont(double points, QFont::Weight weight = QFont::Normal);
QFont boldSystemFont(double points);

} // namespace platform
