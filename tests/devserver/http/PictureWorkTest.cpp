// The service's thread reads no picture: an upload's header is read where
// its pixels are decoded, so however long it takes, the service goes on
// serving and other users' uploads are answered meanwhile. And no decode
// holds a thread for longer than its time, whatever the picture is for.
#include "devserver/PictureCheck.h"
#include "devserver/PictureWork.h"
#include "devserver/support/ApiClient.h"
#include "support/TestSupport.h"

#include <QJsonObject>
#include <QSemaphore>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>

using devserver::ApiReply;
using devserver::FileStore;
using devserver::PictureCheck;
using devserver::PictureWork;

namespace {

// The first read of one picture's header ends only once the test lets it go.
class HeldHeader {
public:
    explicit HeldHeader(QByteArray picture) : m_picture(std::move(picture)) {}

    QSize read(const QByteArray& picture)
    {
        if (picture == m_picture && !m_held.exchange(true)) {
            m_reading = true;
            m_entered.release();
            // Let go by the test; the time-out only keeps a failing run from
            // hanging when the read holds the very thread that would let it go.
            m_letGo.tryAcquire(1, 30000);
            m_reading = false;
        }
        return PictureCheck::headerSize(picture);
    }

    bool waitUntilReading() { return m_entered.tryAcquire(1, 20000); }
    bool isReading() const { return m_reading; }
    void letGo() { m_letGo.release(); }

private:
    const QByteArray m_picture;
    QSemaphore m_entered;
    QSemaphore m_letGo;
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_reading{false};
};

// An upload whose answer lands in `answer`.
void upload(PictureWork& work, qint64 user, const QByteArray& picture, std::optional<ApiReply>& answer,
            FileStore::ImageUse use = FileStore::Avatar)
{
    ApiReply reply = work.prepare(user, {picture}, use, [](const QList<FileStore::Prepared>&) {
        return ApiReply(QJsonObject{{"stored", true}});
    });
    reply.later([&answer](ApiReply done) { answer = std::move(done); });
}

ApiReply answerTo(PictureWork& work, const QByteArray& picture, FileStore::ImageUse use)
{
    std::optional<ApiReply> answer;
    upload(work, 1, picture, answer, use);
    EXPECT_TRUE(bltest::waitUntil([&] { return answer.has_value(); }, std::chrono::seconds(60)));
    return answer.value_or(ApiReply());
}

} // namespace

TEST(PictureWork, AnotherUsersUploadIsAnsweredWhileAHeaderIsStillBeingRead)
{
    const QByteArray slow = devservertest::pngBytes(16, 1);
    HeldHeader held(slow);
    PictureWork work;
    work.setReadHeader([&held](const QByteArray& picture) { return held.read(picture); });
    std::optional<ApiReply> slowAnswer;
    std::optional<ApiReply> otherAnswer;

    upload(work, 1, slow, slowAnswer);
    ASSERT_TRUE(held.waitUntilReading());
    upload(work, 2, devservertest::pngBytes(16, 2), otherAnswer);
    ASSERT_TRUE(bltest::waitUntil([&] { return otherAnswer.has_value(); }, std::chrono::seconds(20)));
    EXPECT_EQ(otherAnswer->code, 200);
    EXPECT_TRUE(held.isReading()) << "the first header was read on the thread that answers";
    EXPECT_FALSE(slowAnswer.has_value());

    held.letGo();
    ASSERT_TRUE(bltest::waitUntil([&] { return slowAnswer.has_value(); }, std::chrono::seconds(20)));
    EXPECT_EQ(slowAnswer->code, 200) << "held, not refused";
}

// A decode that works past its time is stopped and refused as too complex,
// a board picture's as an avatar's; a picture decoded well within it is
// taken. Here the time is cut to a sliver of what the heavy picture takes
// (a 4096 x 4096 progressive JPEG whose scans walk its blocks as many times
// over as a decode takes, within every other limit).
TEST(PictureWork, ADecodePastItsTimeIsRefusedAsTooComplexWhateverThePictureIsFor)
{
    PictureWork work(PictureWork::kDefaultMaxWaitingBytes, std::chrono::milliseconds(50));
    const QByteArray heavy =
        devservertest::progressiveJpeg(4096, imageformat::PictureLimits::kMaxScanCoverage - 6);
    const QByteArray light = devservertest::jpegBytes(64, 5);
    for (const FileStore::ImageUse use : {FileStore::Picture, FileStore::Avatar, FileStore::Cover}) {
        SCOPED_TRACE(int(use));
        const ApiReply refused = answerTo(work, heavy, use);
        EXPECT_EQ(refused.code, 413);
        EXPECT_EQ(refused.message, QStringLiteral("图片过于复杂，请换一张图片"));
        EXPECT_EQ(answerTo(work, light, use).code, 200);
    }
}
