/*
 * Wraps the image loader and the shared image cache in static calls. Loads go to ImageManager on
 * the main thread. With an owner, a load gets an OwnedLoad child whose destruction cancels the
 * loader's token, and the completion deletes that child when it runs. The store, fetch and remove
 * calls check that the key is non-empty before they touch ImageCache.
 */
#include "BLCore/BLImageUtil.h"

#include "BLCore/UIImage+BL.h"
#include "platform/Dispatch.h"
#include "platform/ImageCache.h"
#include "platform/ImageManager.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <spdlog/spdlog.h>

namespace {

using platform::ImageManager;

bool isValid(const QString& text)
{
    return !text.isEmpty();
}

// A load that stops when its owner goes: a child of the owner, which
// cancels the loader's request as it is destroyed.
class OwnedLoad : public QObject {
public:
    // Parented to the owner, so Qt deletes it together with the owner, and its destructor then
    // cancels the load.
    explicit OwnedLoad(QObject* owner)
        : QObject(owner)
    {
    }
    // The completion sets token to 0 before deleting the object, so an answered load passes 0 here
    // rather than its spent token.
    ~OwnedLoad() override { ImageManager::shared().cancel(token); }
    ImageManager::Token token = 0;
};

} // namespace

void BLImageUtil::loadImageWithURLString(const QString& urlString, LoadBlock block)
{
    // The loader is main-thread only and answers there.
    platform::dispatch::onMain(
        [urlString, block] { loadImageWithURLString(urlString, platform::ImageDecodeSize(), nullptr, block); });
}

void BLImageUtil::loadImageWithURLString(const QString& urlString, const platform::ImageDecodeSize& size,
                                         QObject* owner, LoadBlock block)
{
    // The loader never answers a request cancelled: an answer finds its
    // owner alive, and ends the load it kept there.
    QPointer<OwnedLoad> load = owner ? new OwnedLoad(owner) : nullptr;
    const ImageManager::Token token = ImageManager::shared().loadImage(
        QUrl(urlString), size,
        [load, block](const QImage& image, const QByteArray& data, const QString&, ImageManager::CacheType type, bool) {
            if (load) {
                load->token = 0;
                // Deleted as soon as the load is answered, so a finished load is not kept as a
                // child until the owner goes.
                delete load.data();
            }
            if (!block)
                return;
            if (image.isNull())
                return block(QImage(), QByteArray(), false);
            // A cached picture comes without the bytes it was read from.
            block(image, type == ImageManager::CacheType::None ? data : BLImage::jpegData(image, kCachedJpegQuality),
                  true);
        });
    // A memory-cache hit completes inside loadImage and deletes the load, leaving the QPointer
    // null, so the token is stored only for a load still pending.
    if (load)
        load->token = token;
}

void BLImageUtil::storeImage(const QImage& image, const QString& key, bool toDisk)
{
    // A null image or an empty key logs kStoreRefusedMessage and stores nothing.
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
    // The key is derived by the loader from the URL, so this finds the loader's own disk entries;
    // only the disk cache is searched.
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
    // The directory is made before the check, so it is created even when the store is refused.
    makeDiskCachePath(name);
    if (image.isNull() || !isValid(key)) {
        spdlog::info(kStoreRefusedMessage);
        return;
    }
    platform::ImageCache::shared().storeImage(image, key, true);
}

void BLImageUtil::clearCache()
{
    // Empties the memory level first, then the disk level.
    platform::ImageCache::shared().clearMemory();
    platform::ImageCache::shared().clearDisk();
}
