// Playback records: the stored form of a picture record, the read request
// and the records read back with their picture addresses.
#include <QJsonDocument>

#include "BLBusiness/Services/BLRecordService.h"
#include "BLBusiness/services/ServiceTestSupport.h"
#include "BLCore/BLUserDefaultsUtil.h"

using namespace bltest;

namespace {

using ReadCalls = Calls<const BLAnswer<QList<BLRecord>>&>;

// This is the user-defaults key under which the base picture address is stored. TearDown removes
// it so a base set by one test does not reach the next.
const QString kPicturePath = QString::fromLatin1(BLReordContent::kPicturePathKey);

class BLRecordServiceTest : public ServiceTest {
protected:
    void TearDown() override
    {
        BLUserDefaultsUtil::removeLocalDataForKey(kPicturePath);
        ServiceTest::TearDown();
    }
};

} // namespace

// A full address and a bare file name must both be written as content that holds only the file
// name. The expected fields also show that the host uid and the interval are not sent.
TEST_F(BLRecordServiceTest, APictureRecordIsWrittenWithTheFileNameAsContent)
{
    const struct {
        const char* address;
        const char* content;
    } cases[] = {
        {"http://files.example/live/p123.png", R"({"picUrl":"p123.png"})"},
        {"p9.png", R"({"picUrl":"p9.png"})"},
    };
    answer(200, QStringLiteral("写入成功"), "null");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        BLRecord record;
        record.setRoomID(5);
        record.setAnthorUID(7);
        // The millisecond start time goes out unchanged, as the decimal string in actualStartTime.
        record.setLiveRealStartTime(1772366400123);
        record.setIntervalTime(4000);
        // kTypePicture is sent as bizType "1".
        record.setType(BLRecord::kTypePicture);
        record.setContentData(QString::fromLatin1(c.address));
        Calls<const BLAnswer<void>&> calls;
        BLRecordService::writeRecordMessge(record, calls.block());
        ASSERT_TRUE(waitFor(calls));
        EXPECT_TRUE(calls.arg<0>().succeeded());
        EXPECT_EQ(calls.arg<0>().message, QStringLiteral("写入成功"));
        const RecordedRequest& request = lastRequest();
        EXPECT_EQ(request.method, QByteArray("POST"));
        EXPECT_EQ(request.path, apiPath("/message/writeMsg"));
        // The whole field list is compared, so an extra or a missing field fails the case.
        EXPECT_EQ(request.fields(),
                  (QList<QPair<QString, QString>>{{"actualStartTime", "1772366400123"},
                                                  {"bizType", "1"},
                                                  {"content", QString::fromUtf8(c.content)},
                                                  {"roomId", "5"}}));
    }
}

TEST_F(BLRecordServiceTest, TheStoredContentHasNoEscapesAndAQuestionOnlyWhenSet)
{
    BLReordContent content;
    content.setPictureURL(QStringLiteral("https://h/a/b/图 1.png"));
    // The stored form is compact JSON. The non-ASCII name and the space are left unescaped, and
    // only the last path segment is kept.
    EXPECT_EQ(content.string(), QStringLiteral(R"({"picUrl":"图 1.png"})"));
    EXPECT_EQ(content.pictureURL(), QStringLiteral("图 1.png"));

    BLReordContent asked;
    asked.setPictureURL(QStringLiteral("x.png"));
    asked.setQuestion(QStringLiteral("为什么?"));
    // The question key appears only when a question was set, and it follows picUrl.
    EXPECT_EQ(asked.string(), QStringLiteral(R"({"picUrl":"x.png","question":"为什么?"})"));
}

TEST_F(BLRecordServiceTest, ARecordingIsReadWithItsLengthInMinutesRoundedUp)
{
    const struct {
        double seconds;
        qint64 minutes;
    } cases[] = {{0, 0}, {1, 1}, {60, 1}, {61, 2}, {3600, 60}, {3600.5, 61}, {-5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(BLRecordService::totalTimeForDuration(c.seconds), c.minutes) << c.seconds;

    answer(200, QStringLiteral("ok"), R"({"data": []})");
    ReadCalls calls;
    // By the expected fields, the minute count 2 is sent as pageSize and the cursor 3 as "3000".
    BLRecordService::readRecordMessgeRoomID(5, BLRecord::kTypePicture, BLRecordService::totalTimeForDuration(61), 3,
                                            calls.block());
    ASSERT_TRUE(waitFor(calls));
    EXPECT_TRUE(calls.arg<0>().succeeded());
    // An answer whose data list is empty succeeds with an empty list, unlike the bodies that have
    // no data list at all.
    EXPECT_EQ(calls.arg<0>().value->size(), 0);
    const RecordedRequest& request = lastRequest();
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_EQ(request.path, apiPath("/message/readMsg"));
    EXPECT_EQ(request.field("roomId"), QStringLiteral("5"));
    EXPECT_EQ(request.field("bizType"), QStringLiteral("1"));
    EXPECT_EQ(request.field("pageSize"), QStringLiteral("2"));
    EXPECT_EQ(request.field("cursor"), QStringLiteral("3000"));
}

TEST_F(BLRecordServiceTest, RecordsReadBackShowTheirPicturesUnderTheStoredBaseAddress)
{
    BLUserDefaultsUtil::setLocalDataObject(QStringLiteral("http://files.example/"), kPicturePath);
    // The first record's content is a JSON string and the second's is a JSON object, and both must
    // parse. relativeTime becomes intervalTime, ownerUid becomes anthorUID and bizType becomes
    // type.
    answer(200, QStringLiteral("ok"), R"({"cursor": 120000, "data": [
        {"relativeTime": 1000, "roomId": 5, "ownerUid": 7, "bizType": 1, "content": "{\"picUrl\":\"x.png\"}"},
        {"relativeTime": 2500, "roomId": 5, "ownerUid": 7, "bizType": 1, "content": {"picUrl": "y.png"}}]})");
    ReadCalls calls;
    BLRecordService::readRecordMessgeRoomID(5, 1, 2, 0, calls.block());
    ASSERT_TRUE(waitFor(calls));
    EXPECT_TRUE(calls.onMainThread);
    EXPECT_TRUE(calls.arg<0>().succeeded());
    ASSERT_EQ(calls.arg<0>().value->size(), 2);
    const BLRecord& first = calls.arg<0>().value->at(0);
    EXPECT_EQ(first.intervalTime(), 1000);
    EXPECT_EQ(first.roomID(), 5);
    EXPECT_EQ(first.anthorUID(), 7);
    EXPECT_EQ(first.type(), 1);
    ASSERT_TRUE(first.content().has_value());
    EXPECT_EQ(first.content()->pictureURL(), QStringLiteral("x.png"));
    EXPECT_EQ(first.content()->absolutePictureURL(), QStringLiteral("http://files.example/x.png"));
    EXPECT_EQ(calls.arg<0>().value->at(1).intervalTime(), 2500);
    EXPECT_EQ(calls.arg<0>().value->at(1).content()->absolutePictureURL(), QStringLiteral("http://files.example/y.png"));
}

TEST_F(BLRecordServiceTest, WithoutABaseAddressAPictureHasNoAddress)
{
    BLReordContent content;
    content.setPictureURL(QStringLiteral("x.png"));
    EXPECT_TRUE(content.absolutePictureURL().isEmpty());
    // A stored value that is not a string counts as having no base.
    BLUserDefaultsUtil::setLocalDataObject(QJsonValue(12), kPicturePath);
    EXPECT_TRUE(content.absolutePictureURL().isEmpty());
}

TEST_F(BLRecordServiceTest, AReadAnswerWithoutRecordsSaysThePlaybackDataIsIncomplete)
{
    // An array, an empty object and null all fail without a value and with the same message, while
    // {"data": []} succeeded.
    for (const QByteArray& body : {QByteArray("[]"), QByteArray("{}"), QByteArray("null")}) {
        SCOPED_TRACE(body.constData());
        answer(200, QStringLiteral("ok"), body);
        ReadCalls calls;
        BLRecordService::readRecordMessgeRoomID(5, 1, 2, 0, calls.block());
        ASSERT_TRUE(waitFor(calls));
        EXPECT_FALSE(calls.arg<0>().value.has_value());
        EXPECT_FALSE(calls.arg<0>().succeeded());
        EXPECT_EQ(calls.arg<0>().message, QStringLiteral("回放数据格式不完整"));
    }
}
