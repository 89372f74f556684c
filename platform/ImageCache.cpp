#include "platform/ImageCache.h"

#include "platform/Clock.h"
#include "platform/ImageDecoder.h"
#include "platform/Profile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace platform {

namespace {
// In kibibytes, rounded up: what the image holds in all, its colour
// profile too, which can hold far more than a small picture's pixels.
int costOf(const QImage& image)
{
    return int(std::max<qint64>(1, (ImageDecoder::heldBytes(image) + 1023) / 1024));
}

// Every file of the folder counts, a write left half done by a crash too.
// Returns what is left.
ImageCache::DiskUse trimFolder(const QString& path, qint64 maxBytes, std::chrono::milliseconds maxAge)
{
    const QFileInfoList oldestFirst = QDir(path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System,
                                                               QDir::Time | QDir::Reversed);
    qint64 bytes = 0;
    for (const QFileInfo& file : oldestFirst)
        bytes += file.size();
    const qint64 oldestKept = Clock::shared().nowMs() - maxAge.count();
    for (const QFileInfo& file : oldestFirst) {
        const qint64 written = file.lastModified().toMSecsSinceEpoch();
        // Those after it are newer, and all of them fit.
        if (written >= oldestKept && bytes <= maxBytes)
            return {bytes, written};
        if (QFile::remove(file.filePath()))
            bytes -= file.size();
    }
    return {bytes, std::nullopt};
}
} // namespace

ImageCache& ImageCache::shared()
{
    static ImageCache cache;
    return cache;
}

ImageCache::ImageCache(QString diskPath)
    : ImageCache(std::move(diskPath), kDefaultMaxDiskBytes, kDefaultMaxDiskAge)
{
}

ImageCache::ImageCache(QString diskPath, qint64 maxDiskBytes, std::chrono::milliseconds maxDiskAge)
    : m_diskPath(std::move(diskPath))
    , m_maxDiskBytes(maxDiskBytes)
    , m_maxDiskAge(maxDiskAge)
{
    m_memory.setMaxCost(int(kDefaultMaxMemoryCost / 1024));
    trimDisk();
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
    return QDir(QFileInfo(diskCachePath()).path()).filePath(name);
}

QString ImageCache::cacheFileName(const QString& key)
{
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
        m_memory.insert(key, new QImage(image), costOf(image));
    }
    if (!toDisk)
        return true;
    if (!data.isEmpty())
        return storeDataToDisk(data, key);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return storeDataToDisk(png, key);
}

bool ImageCache::storeDataToDisk(const QByteArray& data, const QString& key)
{
    if (data.isEmpty() || key.isEmpty())
        return false;
    std::lock_guard lock(m_diskMutex);
    if (!Profile::ensureDirectory(diskCachePath()))
        return false;
    QSaveFile file(defaultCachePathForKey(key));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(data);
    // Its age is counted on the shared clock, which tests move.
    file.flush();
    const qint64 now = Clock::shared().nowMs();
    file.setFileTime(QDateTime::fromMSecsSinceEpoch(now), QFileDevice::FileModificationTime);
    if (!file.commit())
        return false;
    // Counted, not listed: the folder is read again only once a bound is
    // passed (a file written over is counted twice, which only trims early).
    m_diskUse.bytes += data.size();
    if (!m_diskUse.oldestWritten)
        m_diskUse.oldestWritten = now;
    if (m_diskUse.bytes > m_maxDiskBytes || *m_diskUse.oldestWritten < now - m_maxDiskAge.count())
        m_diskUse = trimFolder(diskCachePath(), m_maxDiskBytes, m_maxDiskAge);
    return true;
}

QByteArray ImageCache::dataFromDiskCache(const QString& key) const
{
    if (key.isEmpty())
        return {};
    QFile file(defaultCachePathForKey(key));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QImage ImageCache::imageFromMemoryCache(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    const QImage* image = m_memory.object(key);
    return image ? *image : QImage();
}

QImage ImageCache::imageFromDiskCache(const QString& key)
{
    if (key.isEmpty())
        return {};
    // By the decoders of downloaded pictures, within their bounds: the
    // file holds the bytes of a download.
    const QImage image = ImageDecoder::decode(dataFromDiskCache(key)).image;
    if (!image.isNull()) {
        std::lock_guard lock(m_mutex);
        m_memory.insert(key, new QImage(image), costOf(image));
    }
    return image;
}

bool ImageCache::diskImageExists(const QString& key) const
{
    return !key.isEmpty() && QFileInfo::exists(defaultCachePathForKey(key));
}

void ImageCache::removeImage(const QString& key, bool fromDisk)
{
    if (key.isEmpty())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_memory.remove(key);
    }
    if (fromDisk) {
        std::lock_guard lock(m_diskMutex);
        QFile::remove(defaultCachePathForKey(key));
    }
}

void ImageCache::clearMemory()
{
    std::lock_guard lock(m_mutex);
    m_memory.clear();
}

void ImageCache::clearDisk()
{
    std::lock_guard lock(m_diskMutex);
    QDir(diskCachePath()).removeRecursively();
    m_diskUse = DiskUse();
}

void ImageCache::trimDisk()
{
    std::lock_guard lock(m_diskMutex);
    m_diskUse = trimFolder(diskCachePath(), m_maxDiskBytes, m_maxDiskAge);
}

qint64 ImageCache::memoryCost() const
{
    std::lock_guard lock(m_mutex);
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
    m_memory.setMaxCost(std::max(1, int(bytes / 1024)));
}

} // namespace platform
