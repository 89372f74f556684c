#include "platform/ImageManager.h"

#include "platform/ImageCache.h"

namespace platform {

ImageManager& ImageManager::shared()
{
    static ImageManager manager(ImageCache::shared(), ImageDownloader::shared());
    return manager;
}

ImageManager::ImageManager(ImageCache& cache, ImageDownloader& downloader)
    : m_cache(cache)
    , m_downloader(downloader)
{
}

QString ImageManager::cacheKeyForURL(const QUrl& url)
{
    return url.toString();
}

ImageManager::Token ImageManager::loadImage(const QUrl& url, Completion completion)
{
    const QString key = cacheKeyForURL(url);
    if (!ImageDownloader::isAllowedUrl(url)) {
        if (completion)
            completion(QImage(), QByteArray(), QStringLiteral("unsupported address"), CacheType::None, true);
        return 0;
    }
    if (QImage image = m_cache.imageFromMemoryCache(key); !image.isNull()) {
        if (completion)
            completion(image, QByteArray(), QString(), CacheType::Memory, true);
        return 0;
    }
    if (QImage image = m_cache.imageFromDiskCache(key); !image.isNull()) {
        if (completion)
            completion(image, QByteArray(), QString(), CacheType::Disk, true);
        return 0;
    }
    ImageCache* cache = &m_cache;
    return m_downloader.download(url, [cache, key, completion](const QImage& image, const QByteArray& data,
                                                               const QString& error, bool finished) {
        if (!image.isNull())
            cache->storeImage(image, key, true, data);
        if (completion)
            completion(image, data, error, CacheType::None, finished);
    });
}

void ImageManager::cancel(Token token)
{
    if (token)
        m_downloader.cancel(token);
}

} // namespace platform
