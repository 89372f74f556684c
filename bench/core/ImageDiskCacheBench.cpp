// The image cache's disk level when full: a folder of small pictures (by
// default 65,536 of 1 KiB, then 6,553 of 10 KiB and 2,048 honest avatars
// of 32 KiB), the cache's bound exactly what they take on disk; last,
// 65,536 of 1 KiB under the default bound of 64 MiB, four times what they
// take (a folder left by a cache that counted bytes alone). For each: how
// long making the cache keeps its caller (the main thread, for the shared
// cache), how long until it has counted its files and is within its bound;
// what storing one more picture costs the storing thread (a decode thread);
// and how long the loader's close-down waits for a store under way (it
// takes the lock the store is made under). Prints milliseconds; no goal is
// asserted.
//
//   image_disk_cache_bench [--files N --size BYTES [--bound-kib N]] [--stores N]
#include "bench/support/Figures.h"
#include "platform/ImageCache.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// What one file takes on disk, as the cache counts it.
qint64 onDisk(const QString& path)
{
    struct stat facts {};
    if (::stat(QFile::encodeName(path).constData(), &facts) != 0)
        return 0;
    return std::max<qint64>(qint64(facts.st_blocks) * 512, (qint64(facts.st_size) + 4095) / 4096 * 4096);
}

// The files a cache left behind, written a second apart, the newest now.
// Returns what they take on disk.
qint64 fill(const QString& folder, int files, int size)
{
    const QByteArray bytes(size, 'p');
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 taken = 0;
    for (int i = 0; i < files; ++i) {
        QFile file(QDir(folder).filePath(QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        file.write(bytes);
        file.flush();
        file.setFileTime(QDateTime::fromMSecsSinceEpoch(now - qint64(files - i) * 1000),
                         QFileDevice::FileModificationTime);
        file.close();
        if (i == 0)
            taken = onDisk(file.fileName());
    }
    return taken * files;
}

void waitUntilCounted(const platform::ImageCache& cache)
{
    while (!cache.diskUse().counted)
        std::this_thread::sleep_for(1ms);
}

void waitUntilTrimmed(const platform::ImageCache& cache, qint64 bound)
{
    while (cache.diskUse().bytes > bound)
        std::this_thread::sleep_for(1ms);
}

// `bound`: what the files take on disk when 0.
void run(int files, int size, int stores, qint64 bound = 0)
{
    QTemporaryDir folder;
    QElapsedTimer timer;
    timer.start();
    const qint64 taken = fill(folder.path(), files, size);
    bound = bound > 0 ? bound : taken;
    std::printf("%d files of %d bytes, %lld KiB on disk, the bound %lld KiB (made in %.0f ms)\n", files, size,
                taken / 1024, bound / 1024, msSince(timer));

    timer.start();
    auto cache = std::make_unique<platform::ImageCache>(folder.path(), bound, std::chrono::hours(24 * 7));
    const double usable = msSince(timer);
    waitUntilCounted(*cache);
    const double counted = msSince(timer);
    waitUntilTrimmed(*cache, bound);
    std::printf("  made: usable after %.2f ms, its files counted after %.0f ms, within its bound after %.0f ms\n",
                usable, counted, msSince(timer));

    const QByteArray picture(size, 'n');
    std::vector<double> took;
    QElapsedTimer all;
    all.start();
    for (int i = 0; i < stores; ++i) {
        timer.start();
        cache->storeDataToDisk(picture, QStringLiteral("https://img.example.com/new/%1.jpg").arg(i));
        took.push_back(msSince(timer));
    }
    const double storing = msSince(all);
    waitUntilTrimmed(*cache, bound);
    std::sort(took.begin(), took.end());
    std::printf("  %d stores in %.0f ms (within the bound after %.0f ms): median %.2f ms, p99 %.2f ms, "
                "longest %.2f ms\n",
                stores, storing, msSince(all), blbench::percentile(took, 50), blbench::percentile(took, 99),
                took.back());

    // A decode thread stores under the loader's lock, the cache at its
    // bound, while the close-down comes for that lock.
    std::mutex link;
    std::atomic_bool begun{false};
    std::thread decode([&] {
        std::lock_guard lock(link);
        begun = true;
        cache->storeDataToDisk(picture, QStringLiteral("https://img.example.com/last.jpg"));
    });
    while (!begun)
        std::this_thread::yield();
    timer.start();
    { std::lock_guard lock(link); }
    const double closeDown = msSince(timer);
    decode.join();
    timer.start();
    cache.reset();
    std::printf("  close-down: waited %.2f ms for the store under way, then %.2f ms for the cache to go\n",
                closeDown, msSince(timer));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int stores = blbench::intOption(arguments, QStringLiteral("--stores"), 200);
    const int files = blbench::intOption(arguments, QStringLiteral("--files"), 0);
    if (files > 0) {
        run(files, blbench::intOption(arguments, QStringLiteral("--size"), 1024), stores,
            qint64(blbench::intOption(arguments, QStringLiteral("--bound-kib"), 0)) * 1024);
        return 0;
    }
    run(65536, 1024, stores);
    run(6553, 10 * 1024, stores);
    run(2048, 32 * 1024, stores);
    run(65536, 1024, stores, platform::ImageCache::kDefaultMaxDiskBytes);
    return 0;
}
