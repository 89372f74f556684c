#pragma once
// Helpers for tests of screens and views: pictures of any view saved as PNG
// under the build folder (for review, not for pixel comparison), and the
// logical screen switched for one scope.
#include "support/ScopedEnv.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <ostream>

// Test parameters that are texts print as texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << text.toStdString();
}

namespace bltest {

// Saves a picture of the view to <build>/screengrabs/<name>.png and returns
// the file's path (empty when it could not be written).
inline QString grabToPng(QWidget* view, const QString& name)
{
    if (!view)
        return {};
    const QString folder = QDir(binaryDir()).filePath(QStringLiteral("screengrabs"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    return view->grab().toImage().save(path, "PNG") ? path : QString();
}

// A picture of one colour as PNG bytes, for a loopback server to hand out.
inline QByteArray solidPng(const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The four logical screens the client supports, as BL_SCREEN texts.
inline QStringList logicalScreens()
{
    return {QStringLiteral("320x480@2"), QStringLiteral("320x568@2"), QStringLiteral("375x667@2"),
            QStringLiteral("414x736@3")};
}

// Sets BL_SCREEN while it lives; windows created meanwhile take that size.
class ScopedScreen : public ScopedEnv {
public:
    explicit ScopedScreen(const QString& screen)
        : ScopedEnv("BL_SCREEN", screen.toUtf8())
    {
    }
};

} // namespace bltest
