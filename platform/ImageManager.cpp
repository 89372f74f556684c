#include "platform/ImageManager.h"

#include "platform/Dispatch.h"
#include "platform/ImageCache.h"

namespace platform {

namespace {

// Runs on the main queue while the manager lives.
void onManager(const std::weak_ptr<ImageManager*>& weak, std::function<void(ImageManager&)> task)
{
    dispatch::mainAsync([weak, task = std::move(task)] {
        if (auto self = weak.lock())
            task(**self);
    });
}

} // namespace

ImageManager& ImageManager::shared()
{
    static ImageManager manager(ImageCache::shared(), ImageDownloader::shared());
    return manager;
}

ImageManager::ImageManager(ImageCache& cache, ImageDownloader& downloader)
    : m_cache(cache)
    , m_downloader(downloader)
    , m_self(std::make_shared<ImageManager*>(this))
{
    m_decoders.setMaxThreadCount(kDecodeThreads);
}

ImageManager::~ImageManager()
{
    m_self.reset();
    for (const Request& request : std::as_const(m_requests))
        m_downloader.cancel(request.download);
    m_decoders.waitForDone();
}

QString ImageManager::cacheKeyForURL(const QUrl& url)
{
    return url.toString();
}

QString ImageManager::cacheKeyForURL(const QUrl& url, const ImageDecodeSize& size)
{
    return cacheKeyForURL(url) + size.keySuffix();
}

ImageManager::Token ImageManager::loadImage(const QUrl& url, Completion completion)
{
    return loadImage(url, ImageDecodeSize(), std::move(completion));
}

ImageManager::Token ImageManager::loadImage(const QUrl& url, const ImageDecodeSize& size, Completion completion)
{
    if (!ImageDownloader::isAllowedUrl(url)) {
        if (completion)
            completion(QImage(), QByteArray(), QStringLiteral("unsupported address"), CacheType::None, true);
        return 0;
    }
    if (QImage image = m_cache.imageFromMemoryCache(cacheKeyForURL(url, size)); !image.isNull()) {
        if (completion)
            completion(image, QByteArray(), QString(), CacheType::Memory, true);
        return 0;
    }
    const Token token = ++m_lastToken;
    m_requests.insert(token, Request{url, size, std::move(completion)});
    if (m_cache.diskImageExists(cacheKeyForURL(url)))
        readFromDisk(token);
    else
        download(token);
    return token;
}

void ImageManager::cancel(Token token)
{
    auto it = m_requests.find(token);
    if (it == m_requests.end())
        return;
    const ImageDownloader::Token download = it->download;
    m_requests.erase(it);
    if (download)
        m_downloader.cancel(download);
}

void ImageManager::download(Token token)
{
    auto it = m_requests.find(token);
    if (it == m_requests.end())
        return;
    it->download = m_downloader.download(it->url, [this, token](const QByteArray& data, const QString& error) {
        auto request = m_requests.find(token);
        if (request == m_requests.end())
            return;
        request->download = 0;
        if (!error.isEmpty())
            return finish(token, {QImage(), error, QSize()}, QByteArray(), CacheType::None);
        decode(token, data);
    });
}

void ImageManager::readFromDisk(Token token)
{
    const Request& request = m_requests[token];
    const QString diskKey = cacheKeyForURL(request.url);
    const ImageDecodeSize size = request.size;
    ImageCache* cache = &m_cache;
    std::weak_ptr<ImageManager*> weak = m_self;
    m_decoders.start([weak, cache, token, diskKey, size] {
        const ImageDecoder::Result decoded = ImageDecoder::decode(cache->dataFromDiskCache(diskKey), size);
        onManager(weak, [token, decoded](ImageManager& manager) {
            // A cache file that no longer reads is fetched again.
            if (decoded.image.isNull())
                return manager.download(token);
            manager.finish(token, decoded, QByteArray(), CacheType::Disk);
        });
    });
}

void ImageManager::decode(Token token, const QByteArray& data)
{
    const Request& request = m_requests[token];
    const ImageDecodeSize size = request.size;
    const QString diskKey = cacheKeyForURL(request.url);
    ImageCache* cache = &m_cache;
    std::weak_ptr<ImageManager*> weak = m_self;
    m_decoders.start([weak, cache, token, data, diskKey, size] {
        const ImageDecoder::Result decoded = ImageDecoder::decode(data, size);
        // Only bytes that decode are kept; writing them is no work for the
        // main thread either.
        if (!decoded.image.isNull())
            cache->storeDataToDisk(data, diskKey);
        onManager(weak, [token, decoded, data](ImageManager& manager) {
            manager.finish(token, decoded, data, CacheType::None);
        });
    });
}

void ImageManager::finish(Token token, const ImageDecoder::Result& decoded, const QByteArray& data, CacheType type)
{
    auto it = m_requests.find(token);
    if (it == m_requests.end())
        return;
    const Request request = *it;
    m_requests.erase(it);
    if (!decoded.image.isNull())
        m_cache.storeImage(decoded.image, cacheKeyForURL(request.url, request.size), false);
    if (request.completion)
        request.completion(decoded.image, decoded.image.isNull() ? QByteArray() : data, decoded.error, type, true);
}

} // namespace platform
