#pragma once
// The device's photo album, as far as a desktop has one: a folder of
// pictures (the setting BL_PHOTO_LIBRARY, else "Photos" in the profile
// folder; tests set their own). A file is a
// photo when its content is JPEG or PNG, whatever its name says; the album
// lists them oldest first (by modification time, then by name).
//
//     const QList<platform::PhotoAsset> assets = platform::PhotoLibrary::assets();
//     QImage thumb = platform::PhotoLibrary::image(assets[0], QSize(160, 160));
//     QImage photo = platform::PhotoLibrary::image(assets[0]);   // at most kMaxPixelSide
//
// Decoding is bounded: a photo is read at most kMaxPixelSide on its long
// side (JPEG scales while decoding), and a file that is unreadable, too
// large on disk or too many pixels for its format to decode within bounds
// is left out of the album, so no file can blow the memory up. Safe on any
// thread; nothing is cached.
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace platform {

struct PhotoAsset {
    QString path;
    QDateTime modified;
    QByteArray format; // "jpeg" or "png"
    QSize pixelSize;
};

class PhotoLibrary {
public:
    static constexpr const char* kSetting = "BL_PHOTO_LIBRARY";
    static constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
    // The long side of a decoded photo.
    static constexpr int kMaxPixelSide = 2048;
    // A format that scales while decoding (JPEG) is read up to this size...
    static constexpr qint64 kMaxScaledPixels = 120LL * 1000 * 1000;
    // ...any other (PNG) is decoded whole first, so it must stay smaller.
    static constexpr qint64 kMaxWholePixels = 24LL * 1000 * 1000;

    static constexpr const char* kProfileFolder = "Photos";

    // The folder: the one set here, else the setting's, else the profile's.
    static QString folder();
    static void setFolder(const std::optional<QString>& folder);

    // The album's photos, oldest first.
    static QList<PhotoAsset> assets();
    // The asset of one file, or none when it is not a photo the album keeps.
    static std::optional<PhotoAsset> assetForFile(const QString& path);

    // The photo scaled to fit the bound (aspect kept, never enlarged); a
    // null image when the file can no longer be read.
    static QImage image(const PhotoAsset& asset, const QSize& bound = QSize(kMaxPixelSide, kMaxPixelSide));
};

} // namespace platform
