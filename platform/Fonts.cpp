#include "platform/Fonts.h"

#include <QStringList>
#include <cmath>

namespace platform {

QFont systemFont(double points, QFont::Weight weight)
{
    QFont font;
    // Each character comes from the first family that has it: emoji, which
    // the CJK family lacks, from the colour emoji family before any system
    // fallback draws them as outlines or boxes.
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Color Emoji"),
                      QStringLiteral("Noto Sans"), QStringLiteral("sans-serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, int(std::lround(points))));
    font.setWeight(weight);
    return font;
}

QFont boldSystemFont(double points)
{
    return systemFont(points, QFont::Bold);
}

} // namespace platform
