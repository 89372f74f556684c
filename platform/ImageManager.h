#pragma once
// The image loader: an image by address from the shared memory cache, else
// the disk cache, else a download, which is then kept in both. A failed
// download is answered once and kept nowhere. Main thread only.
#include "platform/ImageDownloader.h"

#include <QImage>
#include <QUrl>

namespace platform {

class ImageCache;

class ImageManager {
public:
    enum class CacheType { None, Disk, Memory };
    using Token = quint64;
    using Completion = std::function<void(const QImage& image, const QByteArray& data, const QString& error,
                                          CacheType cacheType, bool finished)>;

    static ImageManager& shared();
    ImageManager(ImageCache& cache, ImageDownloader& downloader);

    ImageCache& cache() const { return m_cache; }
    ImageDownloader& downloader() const { return m_downloader; }

    // The key the caches file the address under.
    static QString cacheKeyForURL(const QUrl& url);
    // A cached image is answered before this returns (token 0).
    Token loadImage(const QUrl& url, Completion completion);
    void cancel(Token token);

private:
    ImageCache& m_cache;
    ImageDownloader& m_downloader;
};

} // namespace platform
