#pragma once
// Class operations over the shared image cache and downloader of the image
// loader. Loading by address goes through the image loader
// (platform::ImageManager): a picture in its memory cache is answered at
// once, on the caller's thread, as JPEG bytes too; any other is read from
// the disk cache or downloaded (http and https only), decoded on the
// loader's threads and answered on the main thread. The loader keeps the
// downloaded bytes on disk under the address text and the decode in
// memory; a failed download is answered once and kept nowhere.
// Loading is done on the main thread (a call from elsewhere is taken
// there); the other operations are safe from any thread.
#include "platform/ImageDecoder.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

class QObject;

class BLImageUtil {
public:
    using LoadBlock = std::function<void(const QImage& image, const QByteArray& data, bool succeeded)>;

    static constexpr const char* kStoreRefusedMessage = "BMCacheImageManger 缓存图片的图片或地址不能为空";
    static constexpr int kCachedJpegQuality = 50;

    static void loadImageWithURLString(const QString& urlString, LoadBlock block);
    // The same, decoded to `size` (see ImageDecodeSize: no more pixels than
    // the caller uses), and only while `owner` lives: when it goes, the
    // load stops and is never answered (without an owner it runs until
    // answered). Main thread only.
    static void loadImageWithURLString(const QString& urlString, const platform::ImageDecodeSize& size,
                                       QObject* owner, LoadBlock block);
    static void storeImage(const QImage& image, const QString& key, bool toDisk);
    static QImage getImageByKey(const QString& key);
    static QImage getCacheImageByURL(const QString& urlString);
    static void removeImageForKey(const QString& key, bool fromDisk);
    static QString getImageDiskPathBy(const QString& key);
    static bool diskIsExistImageByUrl(const QString& key);
    static QString makeDiskCachePath(const QString& name);
    static void storeImageWithFullPath(const QString& name, const QImage& image, const QString& key);
    // For a memory warning: both levels emptied.
    static void clearCache();
};
