/*
 * Finds image assets by name in one folder, set by an environment variable or a build-time path,
 * and loads them with a device pixel ratio. imageNamed resolves a name with pathForName, which
 * tries candidate file names through pathForFile, then passes the path to loadFile: SVGs are
 * rendered at the requested scale, and raster files take their ratio from an "@Nx" suffix.
 */
#include "platform/Assets.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>

#include <algorithm>
#include <cmath>

#ifndef BL_ASSETS_SOURCE_DIR
#define BL_ASSETS_SOURCE_DIR ""
#endif

namespace platform {

QString Assets::directory()
{
    // A non-empty environment value overrides the build-time folder.
    const QString fromEnv = qEnvironmentVariable("BL_ASSETS_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStringLiteral(BL_ASSETS_SOURCE_DIR);
}

int Assets::renderScale(int phoneScale)
{
    const int phone = std::max(1, phoneScale);
    if (!qGuiApp)
        return phone;
    // Rounds the screen's ratio up, within 1 and the phone scale: ratio 1.5 with phoneScale 3
    // gives 2; without a GUI application the phone scale is used.
    return std::clamp(int(std::ceil(qGuiApp->devicePixelRatio())), 1, phone);
}

QString Assets::pathForFile(const QString& fileName)
{
    // Names come from our own code, but a name must never leave the folder.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.startsWith(QLatin1Char('.')))
        return {};
    const QString path = QDir(directory()).filePath(fileName);
    return QFileInfo(path).isFile() ? path : QString();
}

QString Assets::pathForName(const QString& name)
{
    // Some names carry their file's extension ("IM提示底.png"): that file
    // serves them as they are.
    if (name.endsWith(QStringLiteral(".png")) || name.endsWith(QStringLiteral(".svg"))) {
        const QString path = pathForFile(name);
        if (!path.isEmpty())
            return path;
    }
    // The first file that exists wins, in this order: vector, then the @2x raster, then the plain
    // raster.
    for (const QString& candidate : {name + QStringLiteral(".svg"), name + QStringLiteral("@2x.png"),
                                     name + QStringLiteral(".png")}) {
        const QString path = pathForFile(candidate);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

QImage Assets::loadFile(const QString& path, int scale)
{
    if (path.isEmpty())
        return {};
    scale = std::max(1, scale);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image;
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        // The drawing's own size is in points: render it at the scale.
        const QSize points = reader.size().isValid() ? reader.size() : QSize(20, 20);
        reader.setScaledSize(points * scale);
        image = reader.read();
        image.setDevicePixelRatio(scale);
    } else {
        image = reader.read();
        const QString base = QFileInfo(path).completeBaseName();
        const int at = base.lastIndexOf(QLatin1Char('@'));
        int fileScale = 1;
        // "icon@2x" gives at = 4 and mid(5, 1) = "2"; a suffix that is not a number reads as 0 and
        // becomes 1.
        if (at >= 0 && base.endsWith(QLatin1Char('x')))
            fileScale = std::max(1, base.mid(at + 1, base.size() - at - 2).toInt());
        image.setDevicePixelRatio(fileScale);
    }
    return image;
}

QImage Assets::imageNamed(const QString& name, int scale)
{
    return loadFile(pathForName(name), scale);
}

} // namespace platform
