/*
 * Reads and writes the text of the application's clipboard in Clipboard mode, through one instance
 * created on first use.
 */
#include "platform/ui/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace platform {

Pasteboard& Pasteboard::generalPasteboard()
{
    static Pasteboard pasteboard;
    return pasteboard;
}

QString Pasteboard::string() const
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

void Pasteboard::setString(const QString& text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

} // namespace platform
