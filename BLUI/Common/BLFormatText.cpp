/*
 * Scans the format once, copying characters and putting the next argument in place of each
 * placeholder, and never scans the inserted text again.
 */
#include "BLUI/Common/BLFormatText.h"

#include "BLCore/BLLocalization.h"

#include <array>

namespace BLFormatText {

QString filled(const QString& format, const QStringList& arguments)
{
    static const std::array<QString, 3> placeholders = {QStringLiteral("%@"), QStringLiteral("%d"),
                                                        QStringLiteral("%.1f")};
    QString result;
    result.reserve(format.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size();) {
        bool replaced = false;
        for (const QString& placeholder : placeholders) {
            // At each position the placeholders are tried in array order. For example, "¥ %.1f"
            // with {"12.5"} gives "¥ 12.5".
            if (QStringView(format).sliced(i).startsWith(placeholder)) {
                // With no argument left, the placeholder is dropped but still counted: "%d" with
                // {} gives "". Extra arguments are ignored.
                if (next < arguments.size())
                    result += arguments.at(next);
                ++next;
                i += placeholder.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            result += format.at(i++);
    }
    return result;
}

QString localized(const char* text)
{
    return BLLocalizedString(QString::fromUtf8(text));
}

} // namespace BLFormatText
