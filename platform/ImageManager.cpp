#include "platform/ImageManager.h"

#include "platform/DeviceFacts.h"
#include "platform/Dispatch.h"
#include "platform/ImageCache.h"

#include <QCoreApplication>

#include <mutex>

namespace platform {

// A decode reads and writes the cache through this while it holds the lock,
// and finds no cache once the manager has gone: a decode left behind at the
// close-down may end long after, when the cache is gone as well. The
// close-down so waits for a file being read or written, never for a
// decode, nor for a trim of the disk (the cache trims in the background).
struct ImageManager::CacheLink {
    std::mutex mutex;
    ImageCache* cache;

    explicit CacheLink(ImageCache& cache)
        : cache(&cache)
    {
    }
    void use(const std::function<void(ImageCache&)>& work)
    {
        std::lock_guard lock(mutex);
        if (cache)
            work(*cache);
    }
    void cut()
    {
        std::lock_guard lock(mutex);
        cache = nullptr;
    }
};

namespace {

// Runs on the main queue while the manager lives.
void onManager(const std::weak_ptr<ImageManager*>& weak, std::function<void(ImageManager&)> task)
{
    dispatch::mainAsync([weak, task = std::move(task)] {
        if (auto self = weak.lock())
            task(**self);
    });
}

ImageDecoder::ShouldStop stopWhen(const std::shared_ptr<std::atomic_bool>& stopping,
                                  const std::shared_ptr<std::atomic_bool>& cancelled)
{
    return [stopping, cancelled] { return stopping->load() || cancelled->load(); };
}

} // namespace

ImageManager& ImageManager::shared()
{
    static const ScreenSize screen = DeviceFacts::screen();
    static ImageManager manager(ImageCache::shared(), ImageDownloader::shared(),
                                QSize(screen.width * screen.scale, screen.height * screen.scale));
    return manager;
}

ImageManager::ImageManager(ImageCache& cache, ImageDownloader& downloader, const QSize& largestDecode, Decode decode)
    : m_cache(cache)
    , m_downloader(downloader)
    , m_largestDecode{largestDecode, Qt::KeepAspectRatioByExpanding}
    , m_decode(std::move(decode))
    , m_self(std::make_shared<ImageManager*>(this))
    , m_cacheLink(std::make_shared<CacheLink>(cache))
{
    // A decode begun makes room for a download.
    m_decodes.setTaskEnded([this] { startDownloads(); });
    if (auto* application = QCoreApplication::instance()) {
        m_quitWatch = QObject::connect(application, &QCoreApplication::aboutToQuit, application,
                                       [this] { stopDecoding(); });
    }
}

ImageManager::~ImageManager()
{
    QObject::disconnect(m_quitWatch);
    m_self.reset();
    for (const Job& job : std::as_const(m_jobs)) {
        if (job.download)
            m_downloader.cancel(job.download);
    }
    stopDecoding();
    if (!m_decodes.waitForRunning(kCloseDownWait))
        qWarning("image loader: a decode that does not stop is left to end by itself");
    m_cacheLink->cut();
}

void ImageManager::stopDecoding()
{
    m_stopping->store(true);
    m_decodes.clear();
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
    const QString key = cacheKeyForURL(url, size);
    if (QImage image = m_cache.imageFromMemoryCache(key); !image.isNull()) {
        if (completion)
            completion(image, QByteArray(), QString(), CacheType::Memory, true);
        return 0;
    }
    const Token token = ++m_lastToken;
    m_requests.insert(token, Request{key, std::move(completion)});
    auto job = m_jobs.find(key);
    if (job != m_jobs.end()) {
        job->waiting.append(token);
        return token;
    }
    m_jobs.insert(key, Job{url, size.isWhole() ? m_largestDecode : size, {token}, 0, ++m_lastJobSerial});
    if (m_cache.diskImageExists(cacheKeyForURL(url)))
        readFromDisk(key);
    else
        download(key);
    return token;
}

void ImageManager::cancel(Token token)
{
    auto it = m_requests.find(token);
    if (it == m_requests.end())
        return;
    const QString key = it->key;
    m_requests.erase(it);
    auto job = m_jobs.find(key);
    if (job == m_jobs.end())
        return;
    job->waiting.removeOne(token);
    // Nobody waits any more: a decode under way stops at its next row and
    // finds no job of its own (not even a later one for the key).
    if (job->waiting.isEmpty()) {
        if (job->download)
            m_downloader.cancel(job->download);
        m_downloadQueue.removeOne(JobRef{key, job->serial});
        m_decodes.remove(job->serial);
        job->cancelled->store(true);
        m_jobs.erase(job);
        startDownloads();
    }
}

ImageManager::Job* ImageManager::currentJob(const QString& key, quint64 serial)
{
    auto job = m_jobs.find(key);
    return job != m_jobs.end() && job->serial == serial ? &*job : nullptr;
}

void ImageManager::download(const QString& key)
{
    m_downloadQueue.append(JobRef{key, m_jobs[key].serial});
    startDownloads();
}

qint64 ImageManager::bytesAhead() const
{
    qint64 downloads = 0;
    for (const Job& job : m_jobs)
        downloads += job.download ? 1 : 0;
    return downloads * ImageDownloader::kMaxBytes + m_decodes.waitingBytes();
}

void ImageManager::startDownloads()
{
    while (!m_downloadQueue.isEmpty() && bytesAhead() + ImageDownloader::kMaxBytes <= kMaxBytesAhead) {
        const JobRef next = m_downloadQueue.takeFirst();
        if (currentJob(next.key, next.serial))
            startDownload(next.key);
    }
}

void ImageManager::startDownload(const QString& key)
{
    Job& job = m_jobs[key];
    const quint64 serial = job.serial;
    job.download = m_downloader.download(job.url, [this, key, serial](const QByteArray& data, const QString& error) {
        Job* found = currentJob(key, serial);
        if (!found)
            return;
        found->download = 0;
        if (error.isEmpty())
            decode(key, data);
        else
            finish(key, serial, {QImage(), error, QSize()}, QByteArray(), CacheType::None);
        // Its bytes are counted as they are now, no longer at the most.
        startDownloads();
    });
}

void ImageManager::readFromDisk(const QString& key)
{
    const Job& job = m_jobs[key];
    const QString diskKey = cacheKeyForURL(job.url);
    const ImageDecodeSize size = job.size;
    const quint64 serial = job.serial;
    std::weak_ptr<ImageManager*> weak = m_self;
    ++m_decodeCount;
    m_decodes.add(serial, 0, [weak, link = m_cacheLink, key, serial, diskKey, size, decodeBytes = m_decode,
                              stop = stopWhen(m_stopping, job.cancelled)] {
        QByteArray data;
        link->use([&](ImageCache& cache) { data = cache.dataFromDiskCache(diskKey); });
        const ImageDecoder::Result decoded = decodeBytes(data, size, stop);
        onManager(weak, [key, serial, decoded](ImageManager& manager) {
            if (!manager.currentJob(key, serial))
                return;
            // A cache file that no longer reads is fetched again (not while
            // quitting, which stopped the decode).
            if (decoded.image.isNull() && !manager.m_stopping->load())
                return manager.download(key);
            manager.finish(key, serial, decoded, QByteArray(), CacheType::Disk);
        });
    });
}

void ImageManager::decode(const QString& key, const QByteArray& data)
{
    const Job& job = m_jobs[key];
    const ImageDecodeSize size = job.size;
    const QString diskKey = cacheKeyForURL(job.url);
    const quint64 serial = job.serial;
    std::weak_ptr<ImageManager*> weak = m_self;
    ++m_decodeCount;
    m_decodes.add(serial, data.size(), [weak, link = m_cacheLink, key, serial, data, diskKey, size,
                                        decodeBytes = m_decode, stop = stopWhen(m_stopping, job.cancelled)] {
        const ImageDecoder::Result decoded = decodeBytes(data, size, stop);
        // Only bytes that decode are kept; writing them is no work for the
        // main thread either.
        if (!decoded.image.isNull())
            link->use([&](ImageCache& cache) { cache.storeDataToDisk(data, diskKey); });
        onManager(weak, [key, serial, decoded, data](ImageManager& manager) {
            manager.finish(key, serial, decoded, data, CacheType::None);
        });
    });
}

void ImageManager::finish(const QString& key, quint64 serial, const ImageDecoder::Result& decoded,
                          const QByteArray& data, CacheType type)
{
    const Job* job = currentJob(key, serial);
    if (!job)
        return;
    const QList<Token> waiting = job->waiting;
    m_jobs.remove(key);
    if (!decoded.image.isNull())
        m_cache.storeImage(decoded.image, key, false);
    for (const Token token : waiting) {
        const Request request = m_requests.take(token);
        // An answer may cancel requests that wait beside it.
        if (request.completion)
            request.completion(decoded.image, decoded.image.isNull() ? QByteArray() : data, decoded.error, type, true);
    }
}

} // namespace platform
