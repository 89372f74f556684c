#include "BLUI/Common/BLHeadFramesCache.h"

#include "BLCore/UIImage+BL.h"
#include "platform/Assets.h"
#include "platform/DeviceFacts.h"

#include <QThreadPool>

BLHeadFramesCache& BLHeadFramesCache::shared()
{
    static auto* cache = new BLHeadFramesCache;
    return *cache;
}

QString BLHeadFramesCache::frameName(int index)
{
    return QStringLiteral("anim_head_%1").arg(index);
}

QList<QImage> BLHeadFramesCache::decodeFrames(int renderScale)
{
    QList<QImage> images;
    images.reserve(kFrameCount);
    for (int i = 0; i < kFrameCount; ++i)
        images << BLImage::imageWithContentsOfResolutionIndependentFile(frameName(i), renderScale);
    return images;
}

int BLHeadFramesCache::currentRenderScale()
{
    return platform::Assets::renderScale(platform::DeviceFacts::screen().scale);
}

// Tests switch the folder and the screen, so both are part of the key, as
// is the scale the frames are drawn at (read on the main thread).
QString BLHeadFramesCache::currentKey(int renderScale)
{
    return platform::Assets::directory() + QLatin1Char('|') + QString::number(platform::DeviceFacts::screen().scale)
        + QLatin1Char('|') + QString::number(renderScale);
}

void BLHeadFramesCache::preload(QThreadPool* pool)
{
    const int renderScale = currentRenderScale();
    const QString key = currentKey(renderScale);
    {
        std::lock_guard lock(m_mutex);
        Entry& entry = m_entries[key];
        if (entry.loading || entry.decoded)
            return;
        entry.loading = true;
    }
    (pool ? pool : QThreadPool::globalInstance())->start([this, key, renderScale] {
        const QList<QImage> images = decodeFrames(renderScale);
        // Read for another folder or scale if they changed meanwhile: keep
        // nothing then, the main thread reads them when asked.
        if (currentKey(renderScale) == key)
            store(key, images);
        else
            store(key, {});
    });
}

void BLHeadFramesCache::store(const QString& key, const QList<QImage>& images)
{
    std::lock_guard lock(m_mutex);
    Entry& entry = m_entries[key];
    entry.loading = false;
    if (entry.decoded || images.size() != kFrameCount)
        return;
    entry.images = images;
    entry.decoded = true;
}

bool BLHeadFramesCache::isReady() const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.constFind(currentKey(currentRenderScale()));
    return it != m_entries.constEnd() && it->decoded;
}

QList<platform::Image> BLHeadFramesCache::frames()
{
    const int renderScale = currentRenderScale();
    const QString key = currentKey(renderScale);
    QList<QImage> images;
    {
        std::lock_guard lock(m_mutex);
        Entry& entry = m_entries[key];
        if (!entry.frames.isEmpty())
            return entry.frames;
        if (entry.decoded)
            images = entry.images;
    }
    // Not decoded yet (or never asked for): read them here, as the view
    // always did, and keep them for the next view.
    if (images.isEmpty()) {
        images = decodeFrames(renderScale);
        store(key, images);
    }
    QList<platform::Image> frames;
    for (int i = 0; i < images.size(); ++i) {
        if (!images[i].isNull())
            frames << platform::Image(images[i], frameName(i));
    }
    std::lock_guard lock(m_mutex);
    Entry& entry = m_entries[key];
    if (entry.frames.isEmpty())
        entry.frames = frames;
    return entry.frames;
}
