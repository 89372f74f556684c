#pragma once
// The speaking ring's head frames ("anim_head_0" to "29"), decoded once per
// process so that the host's first words do not stall the main thread on 30
// picture files. preload() decodes them on a pool thread, as plain QImages,
// for the assets folder and screen scale of that moment; frames() hands
// them out on the main thread, and reads them there itself, as a view always
// did, while they are not ready yet.
#include "platform/ui/Image.h"

#include <QHash>
#include <QList>
#include <QString>

#include <mutex>

class QThreadPool;

class BLHeadFramesCache {
public:
    static constexpr int kFrameCount = 30;

    // The one of the process (never destroyed, so a worker that outlives
    // the application's objects still has it).
    static BLHeadFramesCache& shared();

    // Starts decoding on the pool (the global one by default) unless the
    // frames of the current folder and scale are ready or under way.
    void preload(QThreadPool* pool = nullptr);
    bool isReady() const;
    // The frames that load, in order, each named after its file. Main thread.
    QList<platform::Image> frames();

    static QString frameName(int index);
    // The frames read on the calling thread, drawn at the scale; a frame
    // that does not load is a null image in its place.
    static QList<QImage> decodeFrames(int renderScale);
    // The scale frames are drawn at now. Main thread.
    static int currentRenderScale();

private:
    struct Entry {
        bool loading = false;
        bool decoded = false;
        QList<QImage> images;
        // Made on the main thread from the images, then shared by every view.
        QList<platform::Image> frames;
    };

    static QString currentKey(int renderScale);
    void store(const QString& key, const QList<QImage>& images);

    mutable std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
};
