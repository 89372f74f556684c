/*
 * A two-level cache. The memory level is a QCache of decoded images, costed in kibibytes and
 * guarded by one mutex. The disk level is an ImageDiskStore with one file per key, named by the
 * MD5 hex of that key. A store goes to memory first and then, if asked, to disk as the given bytes
 * or as PNG. A disk read decodes through ImageDecoder and puts a hit back in memory. The disk path
 * is fixed when given; otherwise it is worked out again from the profile on each call. Disk work
 * takes no cache mutex, since the store keeps a lock of its own.
 */
#include "platform/ImageCache.h"

#include "platform/ImageDecoder.h"
#include "platform/Profile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace platform {

namespace {
// In kibibytes, rounded up: what the image holds in all, its colour
// profile too, which can hold far more than a small picture's pixels.
int costOf(const QImage& image)
{
    // Rounded up, with a floor of 1: 1,500 held bytes cost (1500 + 1023) / 1024 = 2 units, and
    // even an empty image costs one.
    return int(std::max<qint64>(1, (ImageDecoder::heldBytes(image) + 1023) / 1024));
}
} // namespace

ImageCache& ImageCache::shared()
{
    // Built on first use with an empty path, so its folder follows Profile::cachesPath().
    static ImageCache cache;
    return cache;
}

ImageCache::ImageCache(QString diskPath)
    : ImageCache(std::move(diskPath), kDefaultMaxDiskBytes, kDefaultMaxDiskAge)
{
}

ImageCache::ImageCache(QString diskPath, qint64 maxDiskBytes, std::chrono::milliseconds maxDiskAge,
                       ImageDiskStore::Background diskWork)
    : m_diskPath(std::move(diskPath))
    , m_disk([this] { return diskCachePath(); }, maxDiskBytes, maxDiskAge, std::move(diskWork))
{
    // Costs are in kibibytes, so 32 MiB becomes a limit of 32,768 units.
    m_memory.setMaxCost(int(kDefaultMaxMemoryCost / 1024));
}

QString ImageCache::diskCachePath() const
{
    // The shared cache follows the profile folder, which tests move.
    if (!m_diskPath.isEmpty())
        return m_diskPath;
    return QDir(Profile::cachesPath()).filePath(QString::fromLatin1(kFolderName));
}

QString ImageCache::makeDiskCachePath(const QString& name) const
{
    // QFileInfo::path() drops the last part of <caches>/images, so a name such as thumbs gives
    // <caches>/thumbs.
    return QDir(QFileInfo(diskCachePath()).path()).filePath(name);
}

QString ImageCache::cacheFileName(const QString& key)
{
    // A 32-character hex digest of the UTF-8 bytes, so any key becomes a file name with no
    // separators in it.
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString ImageCache::defaultCachePathForKey(const QString& key) const
{
    return QDir(diskCachePath()).filePath(cacheFileName(key));
}

bool ImageCache::storeImage(const QImage& image, const QString& key, bool toDisk, const QByteArray& data)
{
    if (image.isNull() || key.isEmpty())
        return false;
    {
        std::lock_guard lock(m_mutex);
        // QCache owns the heap copy, and it deletes the copy at once if its cost alone is past the
        // maximum.
        m_memory.insert(key, new QImage(image), costOf(image));
    }
    // Once toDisk is set, the result reports only the disk write; the memory entry stays even if
    // that write fails.
    if (!toDisk)
        return true;
    if (!data.isEmpty())
        return storeDataToDisk(data, key);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // If PNG encoding fails, png stays empty, and storeDataToDisk refuses it with false.
    image.save(&buffer, "PNG");
    return storeDataToDisk(png, key);
}

bool ImageCache::storeDataToDisk(const QByteArray& data, const QString& key)
{
    if (data.isEmpty() || key.isEmpty())
        return false;
    return m_disk.store(cacheFileName(key), data);
}

QByteArray ImageCache::dataFromDiskCache(const QString& key) const
{
    if (key.isEmpty())
        return {};
    // Empty when the file is missing or unreadable; the memory level is not consulted.
    return m_disk.read(cacheFileName(key));
}

QImage ImageCache::imageFromMemoryCache(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    const QImage* image = m_memory.object(key);
    // The image is copied out under the lock, because another thread's insert may evict the entry
    // right after the lock is released.
    return image ? *image : QImage();
}

QImage ImageCache::imageFromDiskCache(const QString& key)
{
    if (key.isEmpty())
        return {};
    // By the decoders of downloaded pictures, within their bounds: the
    // file holds the bytes of a download.
    const QImage image = ImageDecoder::decode(dataFromDiskCache(key)).image;
    // A failed decode is not kept, so a later call reads the file again.
    if (!image.isNull()) {
        std::lock_guard lock(m_mutex);
        m_memory.insert(key, new QImage(image), costOf(image));
    }
    return image;
}

bool ImageCache::diskImageExists(const QString& key) const
{
    // This asks the file system, not the store's account, so it also sees files the background
    // count has not reached yet.
    return !key.isEmpty() && m_disk.contains(cacheFileName(key));
}

void ImageCache::removeImage(const QString& key, bool fromDisk)
{
    if (key.isEmpty())
        return;
    {
        std::lock_guard lock(m_mutex);
        // Only the memory removal needs the cache mutex; the disk removal below uses the store's
        // lock.
        m_memory.remove(key);
    }
    if (fromDisk)
        m_disk.remove(cacheFileName(key));
}

void ImageCache::clearMemory()
{
    std::lock_guard lock(m_mutex);
    m_memory.clear();
}

void ImageCache::clearDisk()
{
    m_disk.clear();
}

void ImageCache::trimDisk()
{
    m_disk.trim();
}

ImageCache::DiskUse ImageCache::diskUse() const
{
    return m_disk.use();
}

qint64 ImageCache::memoryCost() const
{
    std::lock_guard lock(m_mutex);
    // Units back to bytes; each entry may be counted up to 1,023 bytes over, because costs were
    // rounded up.
    return qint64(m_memory.totalCost()) * 1024;
}

int ImageCache::memoryCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_memory.count());
}

void ImageCache::setMaxMemoryCost(qint64 bytes)
{
    std::lock_guard lock(m_mutex);
    // Floored at one unit: 500 bytes would give 500 / 1024 = 0, which would let nothing stay.
    // Lowering the limit evicts the least recently used entries.
    m_memory.setMaxCost(std::max(1, int(bytes / 1024)));
}

} // namespace platform
