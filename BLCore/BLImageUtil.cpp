#include "BLCore/BLImageUtil.h"

#include "BLCore/UIImage+BL.h"
#include "platform/Dispatch.h"
#include "platform/ImageCache.h"
#include "platform/ImageDecoder.h"
#include "platform/ImageDownloader.h"
#include "platform/ImageManager.h"

#include <QUrl>

#include <spdlog/spdlog.h>

namespace {

bool isValid(const QString& text)
{
    return !text.isEmpty();
}

} // namespace

void BLImageUtil::loadImageWithURLString(const QString& urlString, LoadBlock block)
{
    const QImage cached = getImageByKey(urlString);
    if (!cached.isNull()) {
        if (block)
            block(cached, BLImage::jpegData(cached, kCachedJpegQuality), true);
        return;
    }
    const QUrl url(urlString);
    // The downloader is main-thread only and answers there.
    platform::dispatch::onMain([url, urlString, block] {
        platform::ImageDownloader::shared().download(
            url, [urlString, block](const QByteArray& data, const QString& error) {
                const QImage image = error.isEmpty() ? platform::ImageDecoder::decode(data).image : QImage();
                if (!image.isNull()) {
                    if (block)
                        block(image, data, true);
                    storeImage(image, urlString, true);
                } else if (block) {
                    block(QImage(), QByteArray(), false);
                }
            });
    });
}

void BLImageUtil::storeImage(const QImage& image, const QString& key, bool toDisk)
{
    if (image.isNull() || !isValid(key)) {
        spdlog::info(kStoreRefusedMessage);
        return;
    }
    platform::ImageCache::shared().storeImage(image, key, toDisk);
}

QImage BLImageUtil::getImageByKey(const QString& key)
{
    if (!isValid(key))
        return {};
    return platform::ImageCache::shared().imageFromDiskCache(key);
}

QImage BLImageUtil::getCacheImageByURL(const QString& urlString)
{
    if (urlString.isEmpty())
        return {};
    return getImageByKey(platform::ImageManager::cacheKeyForURL(QUrl(urlString)));
}

void BLImageUtil::removeImageForKey(const QString& key, bool fromDisk)
{
    if (isValid(key))
        platform::ImageCache::shared().removeImage(key, fromDisk);
}

QString BLImageUtil::getImageDiskPathBy(const QString& key)
{
    return platform::ImageCache::shared().defaultCachePathForKey(key);
}

bool BLImageUtil::diskIsExistImageByUrl(const QString& key)
{
    return platform::ImageCache::shared().diskImageExists(key);
}

QString BLImageUtil::makeDiskCachePath(const QString& name)
{
    return platform::ImageCache::shared().makeDiskCachePath(name);
}

void BLImageUtil::storeImageWithFullPath(const QString& name, const QImage& image, const QString& key)
{
    makeDiskCachePath(name);
    if (image.isNull() || !isValid(key)) {
        spdlog::info(kStoreRefusedMessage);
        return;
    }
    platform::ImageCache::shared().storeImage(image, key, true);
}

void BLImageUtil::clearCache()
{
    platform::ImageCache::shared().clearMemory();
    platform::ImageCache::shared().clearDisk();
}
