#include "BLCore/UIColor+BL.h"

namespace BLColor {

namespace {

// The longest run of hex digits at the start of the pair; none reads as 0.
int readHexPair(const QString& pair)
{
    int value = 0;
    for (QChar c : pair) {
        const int digit = QStringLiteral("0123456789ABCDEF").indexOf(c);
        if (digit < 0)
            break;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

QColor colorWithHexString(const QString& hex)
{
    return colorWithHexString(hex, 1.0);
}

QColor colorWithHexString(const QString& hex, double alpha)
{
    QString text = hex.trimmed().toUpper();
    if (text.startsWith(QStringLiteral("0X")))
        text = text.mid(2);
    if (text.startsWith(QLatin1Char('#')))
        text = text.mid(1);
    // Fewer than six characters: the missing ones read as 0.
    QColor color;
    color.setRgbF(float(readHexPair(text.mid(0, 2)) / 255.0), float(readHexPair(text.mid(2, 2)) / 255.0),
                  float(readHexPair(text.mid(4, 2)) / 255.0), float(qBound(0.0, alpha, 1.0)));
    return color;
}

bool isEqualWithColor(const QColor& color, const QColor& other)
{
    if (!color.isValid() || !other.isValid())
        return false;
    const QColor a = color.toRgb();
    const QColor b = other.toRgb();
    return a.redF() == b.redF() && a.greenF() == b.greenF() && a.blueF() == b.blueF() && a.alphaF() == b.alphaF();
}

} // namespace BLColor
