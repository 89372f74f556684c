#pragma once
// Class operations over the shared image cache and downloader of the image
// loader. Loading by address answers from the disk cache at once, on the
// caller's thread, or else downloads (http and https only), answers on the
// main thread and keeps the picture in memory and on disk under the
// address text; a failed download is answered once and kept nowhere.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

class BLImageUtil {
public:
    using LoadBlock = std::function<void(const QImage& image, const QByteArray& data, bool succeeded)>;

    static constexpr const char* kStoreRefusedMessage = "BMCacheImageManger 缓存图片的图片或地址不能为空";
    static constexpr int kCachedJpegQuality = 50;

    static void loadImageWithURLString(const QString& urlString, LoadBlock block);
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
