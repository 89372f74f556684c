#include "platform/ImageDiskStore.h"

#include "platform/Clock.h"
#include "platform/ImageDiskAccount.h"
#include "platform/Profile.h"
#include "platform/SerialQueue.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <mutex>
#include <optional>

#include <sys/stat.h>

namespace platform {

namespace {

constexpr const char* kQueueLabel = "com.bemo.live.imagedisk";
constexpr qint64 kPage = 4096;

qint64 inPages(qint64 bytes)
{
    return (bytes + kPage - 1) / kPage * kPage;
}

// A regular file as the account counts it; nothing when it is gone.
std::optional<ImageDiskAccount::File> countedFile(const QString& folder, const QString& name)
{
    struct stat facts {};
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
    if (::stat(path.constData(), &facts) != 0 || !S_ISREG(facts.st_mode))
        return std::nullopt;
    return ImageDiskAccount::File{name, std::max(qint64(facts.st_blocks) * 512, inPages(facts.st_size)),
                                  qint64(facts.st_mtim.tv_sec) * 1000 + facts.st_mtim.tv_nsec / 1000000};
}

// Written aside and renamed into place, so that a reader finds the whole
// file or none; its age is counted on the shared clock, which tests move.
bool writeWhole(const QString& path, const QByteArray& data, qint64 writtenMs)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return false;
    file.flush();
    file.setFileTime(QDateTime::fromMSecsSinceEpoch(writtenMs), QFileDevice::FileModificationTime);
    return file.commit();
}

} // namespace

struct ImageDiskStore::State : std::enable_shared_from_this<State> {
    State(qint64 maxBytes, std::chrono::milliseconds maxAge, Background background)
        : maxBytes(maxBytes)
        , maxAge(maxAge)
        , background(std::move(background))
    {
    }

    const qint64 maxBytes;
    const std::chrono::milliseconds maxAge;
    const Background background;

    std::mutex mutex;
    // The folder the account counts; a new count of it, or a clear, makes a
    // new generation, and the steps of an older one stop.
    QString folder;
    quint64 generation = 0;
    ImageDiskAccount account;
    bool counted = false;
    bool trimAsked = false;
    bool stopped = false;

    // All below but the steps: under the lock.
    void follow(const QString& now);
    void startOver(const QString& now);
    bool isCurrent(quint64 of) const { return !stopped && of == generation; }
    bool pastAge(const ImageDiskAccount::File& file, qint64 nowMs) const
    {
        return file.writtenMs < nowMs - maxAge.count();
    }
    void askTrimIfPastBounds(qint64 nowMs);
    void post(std::function<void(State&)> step);

    // The background work, a step a task; each takes the lock for one file
    // at a time. `of`: the generation the step belongs to.
    void countStep(quint64 of, std::shared_ptr<QDirIterator> files);
    void trimStep(quint64 of);
};

void ImageDiskStore::State::follow(const QString& now)
{
    if (now == folder)
        return;
    startOver(now);
    post([of = generation](State& state) { state.countStep(of, nullptr); });
}

void ImageDiskStore::State::startOver(const QString& now)
{
    folder = now;
    ++generation;
    account.clear();
    counted = false;
    trimAsked = false;
}

void ImageDiskStore::State::askTrimIfPastBounds(qint64 nowMs)
{
    if (!counted || trimAsked)
        return;
    const std::optional<ImageDiskAccount::File> oldest = account.oldest();
    if (account.bytes() > maxBytes || (oldest && pastAge(*oldest, nowMs))) {
        trimAsked = true;
        post([of = generation](State& state) { state.trimStep(of); });
    }
}

void ImageDiskStore::State::post(std::function<void(State&)> step)
{
    background([self = shared_from_this(), step = std::move(step)] { step(*self); });
}

void ImageDiskStore::State::countStep(quint64 of, std::shared_ptr<QDirIterator> files)
{
    if (!files) {
        std::lock_guard lock(mutex);
        if (!isCurrent(of))
            return;
        // Every file counts, a write left half done by a crash too.
        files = std::make_shared<QDirIterator>(folder, QDir::Files | QDir::Hidden | QDir::System);
    }
    for (int i = 0; i < kFilesPerStep && files->hasNext(); ++i) {
        files->next();
        std::lock_guard lock(mutex);
        if (!isCurrent(of))
            return;
        // One written since the count began is counted already.
        if (account.contains(files->fileName()))
            continue;
        if (const auto file = countedFile(folder, files->fileName()))
            account.put(*file);
    }
    std::lock_guard lock(mutex);
    if (!isCurrent(of))
        return;
    if (files->hasNext())
        return post([of, files](State& state) { state.countStep(of, files); });
    counted = true;
    askTrimIfPastBounds(Clock::shared().nowMs());
}

void ImageDiskStore::State::trimStep(quint64 of)
{
    const qint64 trimmedBytes = maxBytes / 8 * kTrimmedEighths;
    for (int i = 0; i < kFilesPerStep; ++i) {
        std::lock_guard lock(mutex);
        if (!isCurrent(of))
            return;
        const std::optional<ImageDiskAccount::File> oldest = account.oldest();
        if (!oldest || (!pastAge(*oldest, Clock::shared().nowMs()) && account.bytes() <= trimmedBytes)) {
            trimAsked = false;
            return;
        }
        // A file that cannot be removed is counted no more all the same:
        // the trim goes on past it.
        QFile::remove(QDir(folder).filePath(oldest->name));
        account.erase(oldest->name);
    }
    std::lock_guard lock(mutex);
    if (isCurrent(of))
        post([of](State& state) { state.trimStep(of); });
}

ImageDiskStore::ImageDiskStore(Folder folder, qint64 maxBytes, std::chrono::milliseconds maxAge,
                               Background background)
    : m_folder(std::move(folder))
{
    if (!background) {
        m_queue = std::make_unique<SerialQueue>(QString::fromLatin1(kQueueLabel));
        background = [queue = m_queue.get()](std::function<void()> task) { queue->async(std::move(task)); };
    }
    m_state = std::make_shared<State>(maxBytes, maxAge, std::move(background));
    std::lock_guard lock(m_state->mutex);
    m_state->follow(m_folder());
}

ImageDiskStore::~ImageDiskStore()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopped = true;
    }
    // Its tasks now end at once, that under way at its next file.
    m_queue.reset();
}

bool ImageDiskStore::store(const QString& name, const QByteArray& data)
{
    const QString folder = m_folder();
    std::lock_guard lock(m_state->mutex);
    m_state->follow(folder);
    if (!Profile::ensureDirectory(folder))
        return false;
    const qint64 now = Clock::shared().nowMs();
    if (!writeWhole(QDir(folder).filePath(name), data, now))
        return false;
    const auto file = countedFile(folder, name);
    m_state->account.put(file ? *file : ImageDiskAccount::File{name, inPages(data.size()), now});
    m_state->askTrimIfPastBounds(now);
    return true;
}

QByteArray ImageDiskStore::read(const QString& name) const
{
    QFile file(QDir(m_folder()).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool ImageDiskStore::contains(const QString& name) const
{
    return QFileInfo::exists(QDir(m_folder()).filePath(name));
}

void ImageDiskStore::remove(const QString& name)
{
    const QString folder = m_folder();
    std::lock_guard lock(m_state->mutex);
    m_state->follow(folder);
    QFile::remove(QDir(folder).filePath(name));
    m_state->account.erase(name);
}

void ImageDiskStore::clear()
{
    const QString folder = m_folder();
    std::lock_guard lock(m_state->mutex);
    QDir(folder).removeRecursively();
    m_state->startOver(folder);
    m_state->counted = true;
}

void ImageDiskStore::trim()
{
    const QString folder = m_folder();
    std::lock_guard lock(m_state->mutex);
    m_state->follow(folder);
    m_state->askTrimIfPastBounds(Clock::shared().nowMs());
}

ImageDiskStore::Use ImageDiskStore::use() const
{
    std::lock_guard lock(m_state->mutex);
    return {m_state->account.bytes(), m_state->account.count(), m_state->counted};
}

} // namespace platform
