#pragma once
// The shared image cache of the image loader: a memory level (bounded by
// the bytes of the decoded images, least recently used going first) and a
// disk level in the profile's Caches folder, one file per key named by the
// key's MD5 digest, so nothing from outside becomes a path. The disk level
// is bounded in what its files take on disk and in age, as a phone's image
// loaders keep theirs (ImageDiskStore says how); it counts its files in the
// background, so the cache is usable as soon as it is made, on the main
// thread too. A memory warning empties both levels (the application
// delegate). Keys are texts (an image's address, as a rule).
// Safe from any thread.
#include "platform/ImageDiskStore.h"

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QString>

#include <chrono>
#include <mutex>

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
    // bounds or its own, and the disk's background work where it says.
    explicit ImageCache(QString diskPath = QString());
    ImageCache(QString diskPath, qint64 maxDiskBytes, std::chrono::milliseconds maxDiskAge,
               ImageDiskStore::Background diskWork = {});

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
    // Trims the disk in the background when it is past its bounds.
    void trimDisk();

    // The files of the disk level, as it counts them.
    using DiskUse = ImageDiskStore::Use;
    DiskUse diskUse() const;

    qint64 memoryCost() const;
    int memoryCount() const;
    void setMaxMemoryCost(qint64 bytes);

private:
    QString m_diskPath;
    ImageDiskStore m_disk;
    mutable std::mutex m_mutex;
    // QCache counts cost in its own units: we use kibibytes.
    QCache<QString, QImage> m_memory;
};

} // namespace platform
