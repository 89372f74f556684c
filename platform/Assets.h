#pragma once
// The application's images, looked up by the names the screens use in the
// assets folder: "name.svg", "name@2x.png" or "name.png", in that order. A
// name that already ends in ".png" or ".svg" is first looked up as that file.
// The folder is BL_ASSETS_DIR when set, else the source tree's assets/
// (a compile definition). The view layer draws a placeholder for, and logs,
// a name that is not found.
#include <QImage>
#include <QString>

namespace platform {

class Assets {
public:
    static QString directory();

    // The scale drawings are rendered at for a phone of the given scale:
    // the phone's, or the window system's pixel ratio when that is lower.
    // A window painted at ratio 1 would only scale a @2 picture down again,
    // and hold it at four times the pixels it shows.
    static int renderScale(int phoneScale);

    // The file that serves the name, or empty.
    static QString pathForName(const QString& name);
    // The file of exactly that name in the assets folder, or empty.
    static QString pathForFile(const QString& fileName);

    // The named image at the given scale (device pixel ratio set, so its
    // size in points is its pixel size divided by the scale). Null when the
    // name is unknown.
    static QImage imageNamed(const QString& name, int scale);
    // An image file: a PNG read as it is, an SVG drawn at the scale. Null
    // when missing or unreadable.
    static QImage loadFile(const QString& path, int scale);
};

} // namespace platform
