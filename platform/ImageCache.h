#pragma once
// The shared image cache of the image loader: a memory level (bounded by
// the bytes of the decoded images, least recently used going first) and a
// disk level in the profile's Caches folder, one file per key named by the
// key's MD5 digest, so nothing from outside becomes a path. The disk level
// is bounded in bytes and in age, as a phone's image loaders keep theirs:
// past its age a file goes, and past its bytes the oldest files go first
// (by the time they were written, on the shared clock), when a write
// passes a bound (the cache counts its writes; it reads the folder only
// then) and when the cache is made; a memory warning empties both levels (the
// application delegate). Keys are texts (an image's address, as a rule).
// Safe from any thread.
#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QString>

#include <chrono>
#include <mutex>
#include <optional>

namespace platform {

class ImageCache {
public:
    // Pictures are decoded at the size they are shown, so this holds a
    // score of screen-sized pictures, or thousands of avatars. Each counts
    // what it holds in all (ImageDecoder::heldBytes): its colour profile
    // and texts with its pixels.
    static constexpr qint64 kDefaultMaxMemoryCost = 32LL * 1024 * 1024;
    static constexpr const char* kFolderName = "images";
    // The disk keeps a few of the largest downloads allowed, and a week's
    // pictures at most.
    static constexpr qint64 kDefaultMaxDiskBytes = 64LL * 1024 * 1024;
    static constexpr std::chrono::milliseconds kDefaultMaxDiskAge = std::chrono::hours(24 * 7);

    // The cache in <profile>/Caches/images.
    static ImageCache& shared();

    // A cache on its own folder (tests, benchmarks), with the default disk
    // bounds or its own.
    explicit ImageCache(QString diskPath = QString());
    ImageCache(QString diskPath, qint64 maxDiskBytes, std::chrono::milliseconds maxDiskAge);

    QString diskCachePath() const;
    // The folder for a name, beside the images: <caches>/<name>.
    QString makeDiskCachePath(const QString& name) const;
    static QString cacheFileName(const QString& key);
    QString defaultCachePathForKey(const QString& key) const;

    // Stores the image under the key in memory and, when asked, on disk
    // (the original bytes when given, else PNG). Null images and empty
    // keys are refused (false).
    bool storeImage(const QImage& image, const QString& key, bool toDisk, const QByteArray& data = QByteArray());
    QImage imageFromMemoryCache(const QString& key) const;
    // Read from disk and decoded whole as a download is (ImageDecoder: JPEG
    // and PNG, within the bounds of a decode); a hit is kept in memory too.
    QImage imageFromDiskCache(const QString& key);
    // The bytes alone, kept on disk only or read back (empty when there are
    // none), for callers that decode them at a size of their own.
    bool storeDataToDisk(const QByteArray& data, const QString& key);
    QByteArray dataFromDiskCache(const QString& key) const;
    bool diskImageExists(const QString& key) const;
    void removeImage(const QString& key, bool fromDisk);

    void clearMemory();
    void clearDisk();
    // Drops what is past the disk's age, then the oldest files while the
    // rest passes its bytes.
    void trimDisk();

    // The files of the disk level, as the last trim left them and the
    // writes since added to them.
    struct DiskUse {
        qint64 bytes = 0;
        std::optional<qint64> oldestWritten; // ms since the epoch
    };

    qint64 memoryCost() const;
    int memoryCount() const;
    void setMaxMemoryCost(qint64 bytes);

private:
    // Writes, trims and removals on disk, one at a time, so that a trim never
    // counts a file half written.
    mutable std::mutex m_diskMutex;
    QString m_diskPath;
    qint64 m_maxDiskBytes;
    std::chrono::milliseconds m_maxDiskAge;
    DiskUse m_diskUse;
    mutable std::mutex m_mutex;
    // QCache counts cost in its own units: we use kibibytes.
    QCache<QString, QImage> m_memory;
};

} // namespace platform
