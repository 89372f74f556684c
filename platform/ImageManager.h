#pragma once
// The image loader: an image by address from the shared memory cache, else
// the disk cache, else a download, which is then kept in both. Pictures
// are decoded on worker threads, at the size the caller asks for (a view
// needs no more pixels than it shows), and answered on the main thread;
// a cancelled request is never answered.
//
//     auto token = ImageManager::shared().loadImage(url, {QSize(750, 1334)}, [](const QImage& image, ...) { ... });
//     ImageManager::shared().cancel(token);      // e.g. the view went
//
// The memory cache keeps each decode under the address and its decode
// size, so a later request for more pixels is never served a smaller
// decode; the disk keeps the downloaded bytes once per address. Requests
// for one address and size while it is being loaded share one download and
// one decode. A request without a size gets a decode no larger than the
// screen: no view shows more, and a full-size copy
// of a large picture would stay in memory for as long as the view shows
// it. A failed download is answered once and kept nowhere. A load that
// nobody waits for any more stops its decode.
//
// Decodes run kDecodeThreads at a time; downloaded bytes waiting for one
// are bounded (kMaxBytesAhead): a load past the bound waits, in order and
// un-downloaded, until decodes move on, however slowly its service's
// pictures decode. Quitting never waits on a decode: those under way are
// told to stop, and the close-down leaves behind, after kCloseDownWait, one
// that does not (it ends by itself, and reaches neither the manager nor
// its cache).
//
// Main thread only.
#include "platform/DecodeQueue.h"
#include "platform/ImageDecoder.h"
#include "platform/ImageDownloader.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <memory>

namespace platform {

class ImageCache;

class ImageManager {
public:
    enum class CacheType { None, Disk, Memory };
    using Token = quint64;
    using Completion = std::function<void(const QImage& image, const QByteArray& data, const QString& error,
                                          CacheType cacheType, bool finished)>;

    static constexpr int kDecodeThreads = 2;
    // The downloaded bytes that decodes waiting for a thread hold in all,
    // each download under way counted at the most it may bring. A download
    // starts only while it fits: with nothing waiting, six run at once, as
    // many as Qt runs to one host anyway.
    static constexpr qint64 kMaxBytesAhead = 6 * ImageDownloader::kMaxBytes;
    // How long the close-down lets decodes told to stop end before it
    // leaves them behind.
    static constexpr std::chrono::milliseconds kCloseDownWait{500};

    // Turns downloaded bytes into a picture on a worker thread
    // (ImageDecoder::decode; tests give one of their own).
    using Decode = std::function<ImageDecoder::Result(const QByteArray& data, const ImageDecodeSize& size,
                                                      const ImageDecoder::ShouldStop& shouldStop)>;

    static ImageManager& shared();
    // `largestDecode`: the pixels a request that names no size is decoded
    // to cover at most (the shared manager's: the device screen's); none
    // decodes such requests whole.
    ImageManager(ImageCache& cache, ImageDownloader& downloader, const QSize& largestDecode = QSize(),
                 Decode decode = &ImageDecoder::decode);
    ~ImageManager();

    ImageCache& cache() const { return m_cache; }
    ImageDownloader& downloader() const { return m_downloader; }

    // The key the caches file the address under (the disk's, and the
    // memory's for a whole decode).
    static QString cacheKeyForURL(const QUrl& url);
    // The memory cache's key for a decode of that size.
    static QString cacheKeyForURL(const QUrl& url, const ImageDecodeSize& size);

    // A picture in the memory cache is answered before this returns (token
    // 0), as is a refused address.
    Token loadImage(const QUrl& url, Completion completion);
    Token loadImage(const QUrl& url, const ImageDecodeSize& size, Completion completion);
    void cancel(Token token);
    int pendingCount() const { return int(m_requests.size()); }

    // How many decodes were started (downloaded or read from disk).
    int decodeCount() const { return m_decodeCount; }

    // The application quits (or the manager goes): decodes not yet begun
    // are dropped and those under way stop at their next read, so quitting
    // never waits for a picture. Every later decode fails at once.
    void stopDecoding();

private:
    struct Request {
        QString key; // the memory cache's, which names its job
        Completion completion;
    };
    // The loading of one address at one size, for every request waiting.
    struct Job {
        QUrl url;
        ImageDecodeSize size;
        QList<Token> waiting;
        ImageDownloader::Token download = 0;
        // Tells this job from a later one for the same key, made after this
        // one was cancelled while its decode ran: that decode's answer is not
        // the later job's.
        quint64 serial = 0;
        // Read by its decode, which stops once nobody waits.
        std::shared_ptr<std::atomic_bool> cancelled = std::make_shared<std::atomic_bool>(false);
    };
    struct JobRef {
        QString key;
        quint64 serial = 0;
        bool operator==(const JobRef&) const = default;
    };
    // How the workers reach the cache; cut at the close-down.
    struct CacheLink;

    // The job for the key while it is the one numbered `serial`.
    Job* currentJob(const QString& key, quint64 serial);
    // Queues the job's download, which starts once there is room.
    void download(const QString& key);
    void startDownloads();
    void startDownload(const QString& key);
    // Downloads under way at the most they may bring, and the bytes of the
    // decodes waiting.
    qint64 bytesAhead() const;
    // Decodes downloaded bytes on a worker; the answer comes back to
    // finish().
    void decode(const QString& key, const QByteArray& data);
    void readFromDisk(const QString& key);
    void finish(const QString& key, quint64 serial, const ImageDecoder::Result& decoded, const QByteArray& data,
                CacheType type);

    ImageCache& m_cache;
    ImageDownloader& m_downloader;
    QHash<Token, Request> m_requests;
    QHash<QString, Job> m_jobs;
    // Jobs whose download waits for room, in the order they came.
    QList<JobRef> m_downloadQueue;
    Token m_lastToken = 0;
    quint64 m_lastJobSerial = 0;
    ImageDecodeSize m_largestDecode;
    Decode m_decode;
    int m_decodeCount = 0;
    // Answers from the workers reach the manager through this, and only
    // while it lives.
    std::shared_ptr<ImageManager*> m_self;
    // Read by the workers' decodes, which may outlive the manager.
    std::shared_ptr<std::atomic_bool> m_stopping = std::make_shared<std::atomic_bool>(false);
    std::shared_ptr<CacheLink> m_cacheLink;
    QMetaObject::Connection m_quitWatch;
    DecodeQueue m_decodes{kDecodeThreads};
};

} // namespace platform
