// The room and room-picture services: rooms and end figures read from the
// answers, what goes out for a cover and a picture, and the picture board's
// answers.
#include <QImage>

#include "BLBusiness/Services/BLLiveImageService.h"
#include "BLBusiness/Services/BLLiveService.h"
#include "BLBusiness/services/ServiceTestSupport.h"

using namespace bltest;

namespace {

using RoomCalls = Calls<const BLAnswer<BLRoom>&>;

// A small solid image. Only its being non-null matters, since a null QImage sends no file part.
QImage picture()
{
    QImage image(6, 6, QImage::Format_RGB32);
    image.fill(Qt::green);
    return image;
}

class BLLiveServiceTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        signIn(7, QStringLiteral("tok-7"));
    }
    BLLiveService service;
};

} // namespace

// A room body succeeds and the server message "ok" is passed on. At status 200 an empty or null
// body fails with a fixed room-info-error text in place of the server's message. A 404 fails but
// keeps the server's message. A value is present exactly when the call succeeds.
TEST_F(BLLiveServiceTest, StartAndLookUpGiveTheAnsweredRoomOrSayTheRoomInfoIsWrong)
{
    const struct {
        const char* name;
        int code;
        QByteArray body;
        bool success;
        QString message;
    } answers[] = {
        {"room", 200, R"({"roomId": 99, "title": "早安", "status": 4})", true, "ok"},
        {"empty body", 200, "{}", false, "房间信息错误"},
        {"no body", 200, "null", false, "房间信息错误"},
        {"failure", 404, "null", false, "ok"},
    };
    using Start = std::function<QString(BLLiveService&, RoomCalls::Block)>;
    // Both operations run through the same table of answers; the QString they return is not used
    // here.
    const std::pair<const char*, Start> operations[] = {
        {"start", [](BLLiveService& s, RoomCalls::Block b) { return s.startLive(99, b); }},
        {"query", [](BLLiveService& s, RoomCalls::Block b) { return s.queryRoomWithID(99, b); }},
    };
    for (const auto& [operation, start] : operations) {
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(operation) + " " + a.name);
            answer(a.code, QStringLiteral("ok"), a.body);
            RoomCalls calls;
            start(service, calls.block());
            ASSERT_TRUE(waitFor(calls));
            EXPECT_EQ(calls.arg<0>().succeeded(), a.success);
            EXPECT_EQ(calls.arg<0>().message, a.message);
            EXPECT_EQ(calls.arg<0>().value.has_value(), a.success);
            if (a.success) {
                EXPECT_EQ(calls.arg<0>().value->roomID(), 99);
                EXPECT_EQ(calls.arg<0>().value->title(), QStringLiteral("早安"));
            }
            // roomId 99 goes out whatever the answer turns out to be.
            EXPECT_EQ(lastRequest().field("roomId"), QStringLiteral("99"));
        }
    }
}

TEST_F(BLLiveServiceTest, UpdatingOnlyTheIntroductionSendsNoPicture)
{
    answer(200, QStringLiteral("ok"), R"({"roomId": 5, "introduce": "新简介"})");
    RoomCalls calls;
    // A null QImage means only the introduction changes, so the request carries no file part.
    service.updateLive(5, QImage(), QStringLiteral("新简介"), calls.block());
    ASSERT_TRUE(waitFor(calls));
    EXPECT_TRUE(calls.arg<0>().succeeded());
    EXPECT_EQ(calls.arg<0>().value->introduce(), QStringLiteral("新简介"));
    EXPECT_TRUE(lastRequest().fileParts().isEmpty());
    EXPECT_EQ(lastRequest().field("introduce"), QStringLiteral("新简介"));
}

TEST_F(BLLiveServiceTest, ANewCoverGoesAsJpegInTheCoverPart)
{
    answer(200, QStringLiteral("ok"), R"({"roomId": 5})");
    RoomCalls calls;
    // The part's file name ends in .png, but its body starts with the JPEG start bytes ff d8. The
    // name therefore says nothing about the encoding.
    service.updateLive(5, picture(), QStringLiteral("简介"), calls.block());
    ASSERT_TRUE(waitFor(calls));
    const QList<MultipartPart> files = lastRequest().fileParts();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].name, QStringLiteral("backPic"));
    EXPECT_EQ(files[0].fileName, QStringLiteral("backPic.png"));
    EXPECT_TRUE(files[0].body.startsWith("\xff\xd8")) << "JPEG";
}

TEST_F(BLLiveServiceTest, AnUpdateOrEndWithoutABodyFailsWithTheServerMessage)
{
    // Status 200 with an empty body makes both calls fail. The update keeps the server's message,
    // and the end call has no value.
    answer(200, QStringLiteral("已更新"), "{}");
    RoomCalls update;
    service.updateLive(5, QImage(), QStringLiteral("x"), update.block());
    Calls<const BLAnswer<BLLiveEnd>&> end;
    // Both requests go out before either wait, and the one reply answers both.
    service.anthorEndLive(5, end.block());
    ASSERT_TRUE(waitFor(update));
    ASSERT_TRUE(waitFor(end));
    EXPECT_FALSE(update.arg<0>().succeeded());
    EXPECT_EQ(update.arg<0>().message, QStringLiteral("已更新"));
    EXPECT_FALSE(end.arg<0>().succeeded());
    EXPECT_FALSE(end.arg<0>().value.has_value());
}

TEST_F(BLLiveServiceTest, EndingALiveGivesItsFigures)
{
    // costTime maps to liveTimeString, likeCount to praiseCount and watchNumber to
    // joinedUserCount. The answer's uid is 7, the same as the signed-in user.
    answer(200, QStringLiteral("ok"),
           R"({"roomId": 5, "uid": 7, "costTime": "01:02:03", "likeCount": 12, "watchNumber": 30, "diamonds": 4})");
    for (const bool host : {true, false}) {
        Calls<const BLAnswer<BLLiveEnd>&> calls;
        if (host)
            service.anthorEndLive(5, calls.block());
        else
            service.audienceEndLive(5, calls.block());
        ASSERT_TRUE(waitFor(calls));
        ASSERT_TRUE(calls.arg<0>().value.has_value());
        const BLLiveEnd& figures = *calls.arg<0>().value;
        EXPECT_EQ(figures.liveTimeString(), QStringLiteral("01:02:03"));
        EXPECT_EQ(figures.praiseCount(), 12);
        EXPECT_EQ(figures.joinedUserCount(), 30);
        EXPECT_EQ(figures.diamonds(), 4);
        // isAnthor is expected true on the audience path as well as the host path.
        EXPECT_TRUE(figures.isAnthor());
        EXPECT_EQ(lastRequest().path, apiPath(host ? "/room/end" : "/room/audienceEnd"));
    }
}

TEST_F(BLLiveServiceTest, RoomCreationWithoutDataAnswersWithAFailure)
{
    // One reply has an empty JSON body and the other closes the connection without answering. Each
    // must fail through exactly one callback.
    const CannedReply empty = CannedReply::json("");
    CannedReply dropped;
    dropped.closeWithoutReply = true;
    for (const CannedReply& reply : {empty, dropped}) {
        answer(reply);
        Calls<const BLAnswer<QJsonValue>&> calls;
        BLRoom room;
        room.setTitle(QStringLiteral("标题"));
        room.setIntroduce(QStringLiteral(""));
        service.createRoom(room, QImage(), calls.block());
        ASSERT_TRUE(waitFor(calls));
        // settle lets any pending events run, so a second callback would show up in count before
        // it is checked.
        settle();
        EXPECT_EQ(calls.count, 1);
        EXPECT_FALSE(calls.arg<0>().succeeded());
    }
}

TEST_F(BLLiveServiceTest, ACreatedRoomIsHandedOnAsItCame)
{
    answer(200, QStringLiteral("创建成功"), R"({"roomId": 77})");
    Calls<const BLAnswer<QJsonValue>&> calls;
    BLRoom room;
    room.setTitle(QStringLiteral("标题"));
    room.setIntroduce(QStringLiteral("介绍"));
    service.createRoom(room, picture(), calls.block());
    ASSERT_TRUE(waitFor(calls));
    EXPECT_TRUE(calls.arg<0>().succeeded());
    EXPECT_EQ(calls.arg<0>().message, QStringLiteral("创建成功"));
    // createRoom hands on the raw JSON value, and the test parses it into a room itself.
    EXPECT_EQ(BLRoom::parse(*calls.arg<0>().value)->roomID(), 77);
    ASSERT_EQ(lastRequest().fileParts().size(), 1);
    EXPECT_EQ(lastRequest().fileParts()[0].name, QStringLiteral("backPic"));
}

TEST_F(BLLiveServiceTest, LikesAndThePublishedPictureListReportTheAnswer)
{
    // One answer serves both calls. The picture list's value is the "list" array taken out of the
    // body.
    answer(200, QStringLiteral("ok"), R"({"list": ["a.png", "b.png"]})");
    Calls<const BLAnswer<void>&> likes;
    service.uploadLikeNumberWithRoomID(5, 321, likes.block());
    ASSERT_TRUE(waitFor(likes));
    EXPECT_TRUE(likes.arg<0>().succeeded());
    EXPECT_EQ(lastRequest().field("likes"), QStringLiteral("321"));

    Calls<const BLAnswer<QJsonValue>&> list;
    service.getPictureWithAnchorID(7, 5, list.block());
    ASSERT_TRUE(waitFor(list));
    EXPECT_TRUE(list.arg<0>().succeeded());
    EXPECT_EQ(list.arg<0>().value, QJsonValue(QJsonArray{"a.png", "b.png"}));
}

// Only the first address is used. An empty first address, an empty array, a non-array or a missing
// key all fail with no value.
TEST_F(BLLiveServiceTest, APictureUploadGivesOnePictureWithTheFirstAddress)
{
    const struct {
        const char* name;
        QByteArray body;
        bool success;
    } cases[] = {
        {"address", R"({"picUrls": ["http://files/x.png", "y.png"]})", true},
        {"empty address", R"({"picUrls": [""]})", false},
        {"no addresses", R"({"picUrls": []})", false},
        {"not an array", R"({"picUrls": "x.png"})", false},
        {"empty body", "{}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer(200, QStringLiteral("ok"), c.body);
        Calls<const BLAnswer<BLSelectPictureViewModel>&> calls;
        BLLiveImageService::uploadImage(5, picture(), calls.block());
        ASSERT_TRUE(waitFor(calls));
        EXPECT_EQ(calls.arg<0>().succeeded(), c.success);
        EXPECT_EQ(calls.arg<0>().value.has_value(), c.success);
        if (c.success) {
            EXPECT_EQ(calls.arg<0>().value->imageURL(), QStringLiteral("http://files/x.png"));
            EXPECT_EQ(calls.arg<0>().value->index(), 0);
            // The one picture gets index 0 and starts out unselected.
            EXPECT_FALSE(calls.arg<0>().value->isSelected());
        }
        // The upload request is checked even when the answer fails: one JPEG part named picFiles
        // under the file name living.png.
        const QList<MultipartPart> files = lastRequest().fileParts();
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(files[0].name, QStringLiteral("picFiles"));
        EXPECT_EQ(files[0].fileName, QStringLiteral("living.png"));
        EXPECT_TRUE(files[0].body.startsWith("\xff\xd8")) << "JPEG";
    }
}

TEST_F(BLLiveServiceTest, APictureListGivesOnePicturePerAddressInOrder)
{
    answer(200, QStringLiteral("ok"), R"({"picUrls": ["a.png", "b.png", "c.png"]})");
    Calls<const BLAnswer<QList<BLSelectPictureViewModel>>&> calls;
    BLLiveImageService::fetchImageListWithRoomID(5, calls.block());
    ASSERT_TRUE(waitFor(calls));
    EXPECT_TRUE(calls.arg<0>().succeeded());
    ASSERT_TRUE(calls.arg<0>().value.has_value());
    ASSERT_EQ(calls.arg<0>().value->size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(calls.arg<0>().value->at(i).index(), i);
        // 'a' + i gives a.png, b.png and c.png, each at its own index.
        EXPECT_EQ(calls.arg<0>().value->at(i).imageURL(), QString(QChar('a' + i)) + ".png");
    }

    // An empty address list is a failure with no value, not a success with an empty list.
    answer(200, QStringLiteral("ok"), R"({"picUrls": []})");
    Calls<const BLAnswer<QList<BLSelectPictureViewModel>>&> empty;
    BLLiveImageService::fetchImageListWithRoomID(5, empty.block());
    ASSERT_TRUE(waitFor(empty));
    EXPECT_FALSE(empty.arg<0>().succeeded());
    EXPECT_FALSE(empty.arg<0>().value.has_value());
}

TEST_F(BLLiveServiceTest, DeletingAPictureSendsItsAddress)
{
    answer(200, QStringLiteral("ok"), "null");
    Calls<const BLAnswer<void>&> calls;
    BLLiveImageService::deleteImageArray({QStringLiteral("http://files/x.png")}, 5, calls.block());
    ASSERT_TRUE(waitFor(calls));
    EXPECT_TRUE(calls.arg<0>().succeeded());
    // With a single address, picNames is exactly that address.
    EXPECT_EQ(lastRequest().field("picNames"), QStringLiteral("http://files/x.png"));
    EXPECT_EQ(lastRequest().field("roomId"), QStringLiteral("5"));
}
