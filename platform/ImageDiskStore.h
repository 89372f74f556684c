#pragma once
// The image cache's disk level: one file per name in a folder, bounded in
// what its files take on disk and in their age. The rule:
// - a file counts what it takes on disk: its blocks, and at least its bytes
//   in whole 4 KiB pages (a file system that keeps small files inline still
//   spends an inode and a directory entry on each);
// - a write that takes the files past their bytes, or finds the oldest past
//   its age, asks for a trim; a trim drops every file past the age, then
//   the oldest (by when they were written, on the shared clock) until the
//   rest takes at most kTrimmedEighths eighths of the bytes, so that the
//   writes after it have room before the next one;
// - the store keeps its own account of its files (ImageDiskAccount) and
//   lists its folder only to count it, when it starts or its folder
//   changes; never for a write. Until that count is done it stores and
//   reads all the same, and trims nothing.
// Counting and trimming run in the background (on a serial queue of the
// store's own, unless it is given where), in steps of kFilesPerStep files,
// each file under the store's lock on its own; they stop when the store
// goes, so its owner never waits for them. Readers take no lock: a file is
// written aside and renamed into place whole.
//
// Safe from any thread; the background work may outlive the store (it then
// does nothing).
#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

class SerialQueue;

class ImageDiskStore {
public:
    static constexpr qint64 kTrimmedEighths = 7;
    static constexpr int kFilesPerStep = 64;

    // Runs a task of the background work later, on some other thread (or
    // when a test says).
    using Background = std::function<void(std::function<void()>)>;
    // The folder, asked for at each use (the shared cache's follows the
    // profile folder, which tests move).
    using Folder = std::function<QString()>;

    struct Use {
        qint64 bytes = 0;
        int files = 0;
        // The folder's files found when the store started are counted too.
        bool counted = false;
    };

    // Starts counting the folder; the store is usable at once.
    ImageDiskStore(Folder folder, qint64 maxBytes, std::chrono::milliseconds maxAge, Background background = {});
    // Stops the background work at its next file.
    ~ImageDiskStore();

    ImageDiskStore(const ImageDiskStore&) = delete;
    ImageDiskStore& operator=(const ImageDiskStore&) = delete;

    bool store(const QString& name, const QByteArray& data);
    QByteArray read(const QString& name) const;
    bool contains(const QString& name) const;
    void remove(const QString& name);
    // Removes the folder and everything in it, on the caller's thread.
    void clear();
    // Asks for a trim when the files are past a bound.
    void trim();

    Use use() const;

private:
    struct State;

    Folder m_folder;
    std::unique_ptr<SerialQueue> m_queue;
    // Shared with the background work.
    std::shared_ptr<State> m_state;
};

} // namespace platform
