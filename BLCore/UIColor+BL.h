#pragma once
// Colours from hex texts: "FB5D51", "#fb5d51" and "0XFB5D51" are the same
// colour (surrounding white space ignored, any case).
#include <QColor>
#include <QString>

namespace BLColor {

QColor colorWithHexString(const QString& hex);
QColor colorWithHexString(const QString& hex, double alpha);
// True when both colours are valid and their red, green, blue and alpha
// are equal.
bool isEqualWithColor(const QColor& color, const QColor& other);

} // namespace BLColor
