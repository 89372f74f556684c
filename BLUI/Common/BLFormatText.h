#pragma once
// Fills the screens' format texts ("关注失败 - %@", "%@人 ", "¥ %.1f",
// "还可以输入%d个字") in one pass from left to right: each placeholder
// ("%@", "%d", "%.1f") takes the next argument as it is, and an argument is
// never read as a format itself, so a message or a name that holds "%@",
// "%1" or markup shows literally.
//
//     BLFormatText::filled(BLLocalizedString("%@人已购买"), {QString::number(count)});
#include <QString>
#include <QStringList>

namespace BLFormatText {

// Placeholders without an argument left are dropped.
QString filled(const QString& format, const QStringList& arguments);

// The localisation lookup of one of the screens' texts (UTF-8).
QString localized(const char* text);

} // namespace BLFormatText
