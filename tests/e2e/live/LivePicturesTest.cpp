// Two real clients and bmpeer listeners in one live: the host uploads
// three pictures from its album and shows them, the listener's picture
// view follows, each picture shown is announced (300) and recorded, a late
// listener is sent the picture on screen, and deleting it closes it for
// everyone (301); a follow reaches both clients and the service; a saved
// introduction is what the service answers.
#include "TwoClientRoom.h"

#include "e2e/support/ClientActions.h"

#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <algorithm>

using namespace e2etest;

namespace {

// Timeout in milliseconds for the clients' waitFor calls.
constexpr int kWaitMs = 30000;

class LivePicturesTest : public TwoClientRoomTest {
protected:
    // Logs in afresh with the fixed SMS code on every call and returns the auth header the API
    // calls need.
    QByteArray token(const QString& mobile)
    {
        return world().api().login(mobile, QString::fromLatin1(RoomWorld::kSmsCode)).header("x-auth-token");
    }
    // The records of shown pictures the service holds for the room.
    int records()
    {
        // Asks as the first host for one page of bizType 1 messages from cursor 0; with a page
        // size of 60, any count above 60 would read as 60.
        const auto answer = world().api().get(QStringLiteral("/message/readMsg"),
                                              {{"roomId", QString::number(room->roomId())},
                                               {"bizType", "1"},
                                               {"pageSize", "60"},
                                               {"cursor", "0"}},
                                              token(RoomWorld::hostMobile(0)));
        return int(answer.list(QStringLiteral("data")).size());
    }
    // The room's board as the service lists it, in order.
    QStringList boardList()
    {
        // Its order matters: the index of a picture here is used below to pick the board cell to
        // delete.
        const auto answer = world().api().get(QStringLiteral("/room/queryBackgroundPics"),
                                              {{"roomId", QString::number(room->roomId())}},
                                              token(RoomWorld::hostMobile(0)));
        QStringList list;
        for (const QJsonValue& address : answer.list(QStringLiteral("picUrls")))
            list << address.toString();
        return list;
    }
    std::unique_ptr<PeerProcess> bmpeer(int index)
    {
        // Each index gives a different listener account, so bmpeer(1), (2) and (3) are separate
        // members; callers assert the result is non-null.
        return world().listener(room->roomId(), RoomWorld::listenerMobile(index));
    }
};

TEST_F(LivePicturesTest, TheHostShowsPicturesAndClosesThemForEveryone)
{
    ASSERT_TRUE(room->enterBoth()) << room->transcripts();
    ASSERT_TRUE(room->startLive()) << room->transcripts();
    // Puts three pictures in the host's album so the picker below has items 0, 1 and 2 to tick.
    ASSERT_TRUE(fillPhotoAlbum(room->host, 3));
    const QString hostUid = room->hostAccount().uid;
    auto watcher = bmpeer(1);
    ASSERT_TRUE(watcher);

    // Upload the three from the album.
    ASSERT_TRUE(openPictureBoard(room->host)) << room->transcripts();
    room->host.call(QStringLiteral("tap"), {{"name", "uploadButton"}});
    ASSERT_TRUE(room->host.waitFor({{"top", "BLImagePickerController"}}, kWaitMs)) << room->transcripts();
    // The picker hook ticks the first three items and confirms in one call, then reports how many
    // were ticked.
    const QJsonObject ticked = room->host.call(
        QStringLiteral("hook"), {{"name", "photoPicker"}, {"args", QJsonObject{{"tick", QJsonArray{0, 1, 2}}, {"confirm", true}}}});
    ASSERT_EQ(ticked.value(QStringLiteral("count")).toInt(), 3) << room->transcripts();
    ASSERT_TRUE(room->host.waitFor({{"text", QJsonObject{{"name", "countLabel"}, {"equals", "3"}}}}, kWaitMs))
        << room->transcripts();

    // Show the first: the listener's picture view loads it, bmpeer hears it.
    QList<int> cells = pictureBoardCells(room->host);
    ASSERT_EQ(cells.size(), 3) << room->transcripts();
    room->host.call(QStringLiteral("tap"), {{"name", "BLLivePictureCell"}, {"index", cells[0]}});
    // Waits for the first 300 from the host; its address is what the listener's view and the later
    // checks compare against.
    const auto first = watcher->waitFor(PeerProcess::receivedFrom(hostUid, QStringLiteral("300")));
    ASSERT_TRUE(first) << watcher->transcript();
    const QString firstAddress = pictureAddress(*first);
    ASSERT_FALSE(firstAddress.isEmpty());
    // Polled for up to 20s because the listener's view changes only after it receives the
    // announcement and loads the picture.
    EXPECT_TRUE(bltest::waitUntil([&] { return shownPicture(room->listener) == firstAddress; }, 20s))
        << shownPicture(room->listener).toStdString();
    // Each picture shown adds one record, so after the first picture the service must hold exactly
    // one.
    EXPECT_TRUE(bltest::waitUntil([&] { return records() == 1; }, 10s)) << records();

    // A swipe to the next picture: one more 300 and one more record.
    ASSERT_TRUE(room->host.waitFor({{"gone", "uploadButton"}}, kWaitMs));
    EXPECT_TRUE(swipeToNextPicture(room->host));
    // Waits for a second 300 in total; the last matching line is then the swipe's picture, which
    // must differ from the first.
    ASSERT_TRUE(watcher->waitForCount(PeerProcess::receivedFrom(hostUid, QStringLiteral("300")), 2))
        << watcher->transcript();
    const QString secondAddress = pictureAddress(watcher->linesWhere(PeerProcess::receivedFrom(hostUid, "300")).last());
    EXPECT_NE(secondAddress, firstAddress);
    EXPECT_TRUE(bltest::waitUntil([&] { return records() == 2; }, 10s)) << records();
    EXPECT_TRUE(bltest::waitUntil([&] { return shownPicture(room->listener) == secondAddress; }, 20s));

    // A listener joining now is sent the picture on screen after its 101.
    auto late = bmpeer(2);
    ASSERT_TRUE(late);
    // The first 300 this late member receives must be the picture currently on screen (the
    // second), not the one shown earlier.
    const auto announced = late->waitFor(PeerProcess::receivedFrom(hostUid, QStringLiteral("300")));
    ASSERT_TRUE(announced) << late->transcript();
    EXPECT_EQ(pictureAddress(*announced), secondAddress);

    // Delete the picture on screen (where the swipe came to rest): 301 for
    // everyone.
    const qsizetype shown = boardList().indexOf(secondAddress);
    ASSERT_GT(shown, 0) << boardList().join(' ').toStdString();
    ASSERT_TRUE(openPictureBoard(room->host)) << room->transcripts();
    cells = pictureBoardCells(room->host);
    ASSERT_EQ(cells.size(), 3);
    room->host.call(QStringLiteral("longpress"), {{"name", "BLLivePictureCell"}, {"index", cells[shown]}});
    ASSERT_TRUE(room->host.waitFor({{"alert", true}}, kWaitMs)) << room->transcripts();
    EXPECT_EQ(room->host.call(QStringLiteral("alert")).value(QStringLiteral("message")).toString(),
              QStringLiteral("删除这张图片"));
    // Button 1 of the delete alert confirms; a 301 must then reach the watcher.
    room->host.call(QStringLiteral("alertTap"), {{"button", 1}});
    ASSERT_TRUE(watcher->waitFor(PeerProcess::receivedFrom(hostUid, QStringLiteral("301"))))
        << "shown " << shown << "\n" << room->transcripts();
    // The board drops from three pictures to two once the delete has gone through.
    EXPECT_TRUE(room->host.waitFor({{"text", QJsonObject{{"name", "countLabel"}, {"equals", "2"}}}}, kWaitMs));
    EXPECT_TRUE(room->listener.waitFor({{"gone", "pictureView"}}, kWaitMs)) << room->transcripts();
    const QJsonArray content = room->listener.call(QStringLiteral("get"), {{"name", "mainContentView"}})
                                   .value(QStringLiteral("rect")).toArray();
    // An x of 0 for the main content view means the listener left the picture view and is back on
    // the room's page.
    EXPECT_EQ(content.at(0).toDouble(), 0) << "back on the room's one page";

    // Nobody who enters now is sent the closed picture.
    auto later = bmpeer(3);
    ASSERT_TRUE(later);
    // Waits for the host's comment list to reach four rows and then sleeps 1.5s, so the 500ms
    // check below for an absent 300 has had time in which one could have arrived.
    ASSERT_TRUE(room->host.waitFor({{"rows", QJsonObject{{"name", "commentTableView"}, {"atLeast", 4}}}}, kWaitMs));
    QThread::msleep(1500);
    EXPECT_FALSE(later->waitFor(PeerProcess::receivedFrom(hostUid, QStringLiteral("300")), 500ms))
        << later->transcript();
}

TEST_F(LivePicturesTest, AFollowReachesBothClientsAndTheService)
{
    // The demo listener follows the demo host from the start.
    world().api().post(QStringLiteral("/userrelation/unfollow"),
                       {{"fromUid", room->listenerAccount().uid}, {"toUid", room->hostAccount().uid}},
                       token(RoomWorld::listenerMobile(0)));
    ASSERT_TRUE(room->enterBoth()) << room->transcripts();
    ASSERT_TRUE(room->listener.waitFor({{"visible", "followButton"}}, kWaitMs)) << room->transcripts();
    room->listener.call(QStringLiteral("tap"), {{"name", "followButton"}});
    // Polls a client's listed lines for up to 20s for the follow line; it is applied to both
    // clients.
    const auto listed = [](ClientProcess& client) {
        return bltest::waitUntil([&] { return TwoClientRoom::lines(client).join('\n').contains("我关注了播主"); }, 20s);
    };
    EXPECT_TRUE(listed(room->listener)) << TwoClientRoom::lines(room->listener).join('\n').toStdString();
    EXPECT_TRUE(listed(room->host)) << TwoClientRoom::lines(room->host).join('\n').toStdString();
    EXPECT_TRUE(room->listener.waitFor({{"gone", "followButton"}}, kWaitMs));
    // The service is asked as the listener whether it now follows the host.
    const auto answer = world().api().post(
        QStringLiteral("/userrelation/isfollow"),
        {{"fromUid", room->listenerAccount().uid}, {"toUid", room->hostAccount().uid}},
        token(RoomWorld::listenerMobile(0)));
    EXPECT_TRUE(answer.object().value(QStringLiteral("isFollow")).toBool()) << answer.raw.toStdString();
}

TEST_F(LivePicturesTest, ASavedIntroductionIsWhatTheServiceHolds)
{
    ASSERT_TRUE(room->enterBoth()) << room->transcripts();
    room->host.call(QStringLiteral("tap"), {{"name", "introduceButton"}});
    ASSERT_TRUE(room->host.waitFor({{"visible", "introduceSheetButton"}}, kWaitMs)) << room->transcripts();
    EXPECT_EQ(TwoClientRoom::text(room->host, QStringLiteral("introduceSheetButton")), QStringLiteral("修改"));
    room->host.call(QStringLiteral("tap"), {{"name", "introduceSheetButton"}});
    ASSERT_TRUE(room->host.waitFor({{"top", "BLModifyIntroductionViewController"}}, kWaitMs)) << room->transcripts();
    // The text is typed with spaces at both ends, and the service is expected to hold it without
    // them.
    room->host.call(QStringLiteral("type"), {{"name", "textView"}, {"text", "  每晚十点，一起听雨  "}});
    room->host.call(QStringLiteral("tap"), {{"name", "saveButton"}});
    ASSERT_TRUE(room->host.waitFor({{"top", "BLLiveViewController"}}, kWaitMs)) << room->transcripts();
    const auto answer = world().api().get(QStringLiteral("/room/queryById"), {{"roomId", QString::number(room->roomId())}},
                                          token(RoomWorld::listenerMobile(0)));
    EXPECT_EQ(answer.object().value(QStringLiteral("introduce")).toString(), QStringLiteral("每晚十点，一起听雨"))
        << answer.raw.toStdString();

    // The listener's sheet only closes.
    room->listener.call(QStringLiteral("tap"), {{"name", "introduceButton"}});
    ASSERT_TRUE(room->listener.waitFor({{"visible", "introduceSheetButton"}}, kWaitMs));
    // The listener sees the sheet with a different button label and no edit path, unlike the host.
    EXPECT_EQ(TwoClientRoom::text(room->listener, QStringLiteral("introduceSheetButton")), QStringLiteral("关闭"));
}

} // namespace
