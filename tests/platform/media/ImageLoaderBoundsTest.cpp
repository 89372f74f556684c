// What a service of slow pictures may take from the image loader: the
// bytes that wait for a decode are bounded, and its close-down never waits
// on a decode that does not end.
#include "platform/ImageCache.h"
#include "platform/ImageDownloader.h"
#include "platform/ImageManager.h"

#include "support/RoutedHttpServer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// A decode that runs until the test lets it go, as a picture made to keep
// decoders busy does. It ends when asked to stop unless it is made to
// ignore that as well. After a generous guard time it ends by itself, so
// that a loader which waits for it fails the test instead of hanging it.
// Its state is shared with the decodes, which may outlive the test's
// manager (and the test).
class HeldDecoder {
public:
    explicit HeldDecoder(bool honoursStop)
        : m_state(std::make_shared<State>())
    {
        m_state->honoursStop = honoursStop;
    }

    platform::ImageManager::Decode decode() const
    {
        return [state = m_state](const QByteArray&, const platform::ImageDecodeSize&,
                                 const platform::ImageDecoder::ShouldStop& shouldStop) {
            return state->run(shouldStop);
        };
    }

    void letGo()
    {
        std::lock_guard lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }
    int entered() const { return m_state->read(&State::entered); }
    int ended() const { return m_state->read(&State::ended); }
    int stopped() const { return m_state->read(&State::stopped); }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool honoursStop = true;
        bool released = false;
        int entered = 0;
        int ended = 0;
        int stopped = 0;

        int read(int State::*field)
        {
            std::lock_guard lock(mutex);
            return this->*field;
        }
        platform::ImageDecoder::Result run(const platform::ImageDecoder::ShouldStop& shouldStop)
        {
            std::unique_lock lock(mutex);
            ++entered;
            const auto guard = std::chrono::steady_clock::now() + 20s;
            bool toldToStop = false;
            while (!released && !toldToStop && std::chrono::steady_clock::now() < guard) {
                changed.wait_for(lock, 10ms);
                toldToStop = honoursStop && shouldStop && shouldStop();
            }
            ++ended;
            if (toldToStop) {
                ++stopped;
                return {QImage(), QStringLiteral("stopped"), QSize()};
            }
            QImage image(1, 1, QImage::Format_RGB32);
            image.fill(Qt::gray);
            return {image, QString(), image.size()};
        }
    };
    std::shared_ptr<State> m_state;
};

} // namespace

// Every picture of the service decodes slowly: both decode threads are
// taken, and what comes after waits. What waits holds its bytes within the
// bound (a download under way counted at what it has brought), the rest
// waits un-downloaded, and nothing is lost once the decodes go on.
TEST(ImageLoaderBounds, DecodesWaitingHoldTheirBytesWithinTheBoundAndTheRestWaitUndownloaded)
{
    constexpr int kPictures = 12;
    const QByteArray picture(8 * 1024 * 1024, 'j');
    bltest::RoutedHttpServer server;
    for (int i = 0; i < kPictures; ++i)
        server.route(QStringLiteral("/%1.jpg").arg(i), {200, "image/jpeg", picture});
    HeldDecoder held(true);
    QTemporaryDir folder;
    platform::ImageCache cache{folder.path()};
    platform::ImageDownloader downloader;
    platform::ImageManager manager{cache, downloader, QSize(), held.decode()};

    int answers = 0;
    for (int i = 0; i < kPictures; ++i) {
        manager.loadImage(QUrl(server.url(QStringLiteral("/%1.jpg").arg(i))), [&](const QImage& image, auto&&...) {
            EXPECT_FALSE(image.isNull());
            ++answers;
        });
    }
    ASSERT_TRUE(bltest::waitUntil([&] { return held.entered() == platform::ImageManager::kDecodeThreads; }));
    // Gives the loader the time to fetch whatever it would fetch.
    bltest::waitUntil([&] { return server.requests().size() == kPictures; }, 2s);
    const qint64 bytesAhead = qint64(server.requests().size() - held.entered()) * picture.size();
    EXPECT_LE(bytesAhead, platform::ImageManager::kMaxBytesAhead);
    EXPECT_LT(server.requests().size(), kPictures);
    EXPECT_EQ(answers, 0);

    held.letGo();
    ASSERT_TRUE(bltest::waitUntil([&] { return answers == kPictures; }, 30s));
    EXPECT_EQ(server.requests().size(), kPictures) << "each picture is fetched once";
}

namespace {

enum class StuckDecode { StopsWhenTold, IgnoresStop };

class ClosingDown : public ::testing::TestWithParam<StuckDecode> {};

} // namespace

// The loader closes down (the shared one as the application exits) while a
// decode is under way that does not end by itself. The close-down returns
// all the same: it stops the decode, or, when the decode does not listen,
// leaves it behind; a decode left behind touches neither the manager nor
// its cache when it ends. (The application's quit is not played here: it
// would stop the shared loader for the tests after this one.)
TEST_P(ClosingDown, NeverWaitsOnAStuckDecode)
{
    bltest::RoutedHttpServer server;
    server.route("/slow.jpg", {200, "image/jpeg", QByteArray(1024, 'j')});
    HeldDecoder held(GetParam() == StuckDecode::StopsWhenTold);
    QTemporaryDir folder;
    auto cache = std::make_unique<platform::ImageCache>(folder.path());
    platform::ImageDownloader downloader;
    auto manager = std::make_unique<platform::ImageManager>(*cache, downloader, QSize(), held.decode());
    manager->loadImage(QUrl(server.url("/slow.jpg")), [](auto&&...) { ADD_FAILURE() << "answered after the quit"; });
    ASSERT_TRUE(bltest::waitUntil([&] { return held.entered() == 1; }));

    manager.reset();
    if (GetParam() == StuckDecode::StopsWhenTold) {
        EXPECT_TRUE(bltest::waitUntil([&] { return held.stopped() == 1; })) << "the close-down asks the decode to stop";
        return;
    }
    EXPECT_EQ(held.ended(), 0) << "the close-down returned while the decode went on";
    cache.reset();
    held.letGo();
    ASSERT_TRUE(bltest::waitUntil([&] { return held.ended() == 1; }));
    bltest::waitUntil([] { return false; }, 200ms);
    EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "a decode left behind keeps nothing";
}

INSTANTIATE_TEST_SUITE_P(ImageLoaderBounds, ClosingDown,
                         ::testing::Values(StuckDecode::StopsWhenTold, StuckDecode::IgnoresStop),
                         [](const auto& info) {
                             return info.param == StuckDecode::StopsWhenTold ? "StopsWhenTold" : "IgnoresStop";
                         });
