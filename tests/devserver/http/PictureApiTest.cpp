// The host's picture board and published pictures.
#include "devserver/PictureWork.h"
#include "devserver/support/RawLink.h"
#include "devserver/support/SharedServer.h"
#include "support/CraftedJpeg.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <algorithm>

using namespace devservertest;

namespace {

FilePart picture(const QByteArray& data, const QString& fileName = "living.png")
{
    return FilePart{"picFiles", fileName, "multipart/form-data", data};
}

QJsonArray board(const Session& user, qint64 roomId)
{
    return api().get("/room/queryBackgroundPics", {{"roomId", text(roomId)}}, user.token).list("picUrls");
}

// A picture of noise, so that its bytes are as many as its pixels'.
QByteArray noisePng(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator noise(7);
    noise.fillRange(reinterpret_cast<quint32*>(image.bits()), image.sizeInBytes() / 4);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(Picture, UploadedPicturesAreServedUnderTheirDigestAndListedInOrder)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const qint64 roomId = server.liveRoom(host).value("roomId").toInteger();
    const QByteArray png = pngBytes(12, 21);
    const QByteArray jpeg = jpegBytes(12, 22);
    const Answer uploaded = api().upload("/room/uploadBackgroundPics", {{"roomId", text(roomId)}},
                                         {picture(png), picture(jpeg, "photo.jpg")}, host.token);
    ASSERT_EQ(uploaded.code, 200) << uploaded.raw.toStdString();
    const QJsonArray addresses = uploaded.list("picUrls");
    ASSERT_EQ(addresses.size(), 2);
    const QString base = server.api().base().toString() + "/files/";
    EXPECT_EQ(addresses[0].toString(), base + QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex() + ".png");
    EXPECT_EQ(addresses[1].toString(), base + QCryptographicHash::hash(jpeg, QCryptographicHash::Sha256).toHex() + ".jpg");
    EXPECT_EQ(api().get(QUrl(addresses[1].toString()).path()).raw, jpeg);
    EXPECT_EQ(board(host, roomId), addresses);

    const Answer removed = api().post("/room/deleteBackgroundPics", {{"roomId", text(roomId)}, {"picNames", addresses[0].toString()}}, host.token);
    ASSERT_EQ(removed.code, 200);
    EXPECT_EQ(removed.list("picUrls"), QJsonArray{addresses[1]});
    EXPECT_EQ(board(host, roomId), QJsonArray{addresses[1]});
    EXPECT_EQ(api().post("/room/deleteBackgroundPics", {{"roomId", text(roomId)}, {"picNames", addresses[0].toString()}}, host.token).code, 404);
    EXPECT_EQ(api().get(QUrl(addresses[0].toString()).path()).http, 200) << "playback records may still show it";
}

TEST(Picture, OnlyTheHostUploadsListsAndDeletes)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const Session other = server.makeHost();
    const qint64 roomId = server.liveRoom(host).value("roomId").toInteger();
    const QString address = api().upload("/room/uploadBackgroundPics", {{"roomId", text(roomId)}}, {picture(pngBytes(9, 31))}, host.token)
                                .list("picUrls")[0].toString();
    const int filesBefore = server.storedFileCount();
    EXPECT_EQ(api().upload("/room/uploadBackgroundPics", {{"roomId", text(roomId)}}, {picture(pngBytes(9, 32))}, other.token).code, 403);
    EXPECT_EQ(api().get("/room/queryBackgroundPics", {{"roomId", text(roomId)}}, other.token).code, 403);
    EXPECT_EQ(api().post("/room/deleteBackgroundPics", {{"roomId", text(roomId)}, {"picNames", address}}, other.token).code, 403);
    EXPECT_EQ(board(host, roomId).size(), 1);
    EXPECT_EQ(server.storedFileCount(), filesBefore);
}

struct UploadRefusal {
    const char* what;
    QList<FilePart> parts;
    int code;
};

class PictureUploadRefusal : public ::testing::TestWithParam<UploadRefusal> {};

TEST_P(PictureUploadRefusal, StoresNothing)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const qint64 roomId = server.liveRoom(host).value("roomId").toInteger();
    const int filesBefore = server.storedFileCount();
    const Answer answer = api().upload("/room/uploadBackgroundPics", {{"roomId", text(roomId)}}, GetParam().parts, host.token);
    EXPECT_EQ(answer.code, GetParam().code) << GetParam().what << answer.raw.toStdString();
    EXPECT_EQ(server.storedFileCount(), filesBefore) << GetParam().what;
    EXPECT_TRUE(board(host, roomId).isEmpty()) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Parts, PictureUploadRefusal,
    ::testing::Values(
        UploadRefusal{"no picture", {}, 400},
        UploadRefusal{"a text file", {picture("just some text")}, 415},
        UploadRefusal{"a good picture with a bad one", {picture(pngBytes(8, 41)), picture("GIF89a")}, 415},
        UploadRefusal{"an empty file", {picture(QByteArray())}, 400},
        UploadRefusal{"an oversized picture", {picture(QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(5 * 1024 * 1024, 'x'))}, 413},
        UploadRefusal{"ten pictures", QList<FilePart>(10, picture(pngBytes(8, 42))), 400},
        UploadRefusal{"three pictures of the largest size", QList<FilePart>(3, picture(craftedPng(4096, 4096))), 413},
        UploadRefusal{"a name climbing folders", {picture(pngBytes(8, 43), "../../devserver.sqlite")}, 400},
        UploadRefusal{"a Windows path", {picture(pngBytes(8, 44), "..\\x.png")}, 400},
        UploadRefusal{"another field", {FilePart{"backPic", "living.png", "image/png", pngBytes(8, 45)}}, 400}));

TEST(Picture, AnUploadHoldsAtMostTwoPicturesOfTheLargestSizeInPixels)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const qint64 roomId = server.liveRoom(host).value("roomId").toInteger();
    const FilePart largest = picture(craftedPng(4096, 4096));
    const Answer two = api().upload("/room/uploadBackgroundPics", {{"roomId", text(roomId)}},
                                    {largest, picture(craftedPng(4095, 4096))}, host.token);
    EXPECT_EQ(two.code, 200) << two.raw.toStdString();
    const Answer more = api().upload("/room/uploadBackgroundPics", {{"roomId", text(roomId)}},
                                     {largest, picture(pngBytes(8, 46)), largest}, host.token);
    EXPECT_EQ(more.code, 413) << more.raw.toStdString();
    EXPECT_EQ(more.msg, QStringLiteral("一次上传的图片合计不能超过2张4096×4096"));
    EXPECT_EQ(board(host, roomId).size(), 2);
}

TEST(Picture, DeletingNamesOnlyStoredPictures)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const qint64 roomId = server.liveRoom(host).value("roomId").toInteger();
    api().upload("/room/uploadBackgroundPics", {{"roomId", text(roomId)}}, {picture(pngBytes(8, 51))}, host.token);
    for (const QString& name : {QString("../devserver.sqlite"), QString("http://127.0.0.1/files/../../etc/passwd"), QString(""),
                                QString("devserver.sqlite")}) {
        EXPECT_EQ(api().post("/room/deleteBackgroundPics", {{"roomId", text(roomId)}, {"picNames", name}}, host.token).code, 400)
            << name.toStdString();
    }
    EXPECT_EQ(board(host, roomId).size(), 1);
    EXPECT_TRUE(QFile::exists(server.process().dataDir() + "/devserver.sqlite"));
}

TEST(Picture, PublishedPicturesBelongToTheHost)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const Session other = server.signUp();
    const qint64 roomId = server.liveRoom(host).value("roomId").toInteger();
    const Fields fields{{"uid", text(host.uid)}, {"roomId", text(roomId)}};
    const Answer published = api().upload("/room/pubPic", fields, {{"pubPic", "backPic.png", "multipart/form-data", jpegBytes(10, 61)}}, host.token);
    ASSERT_EQ(published.code, 200) << published.raw.toStdString();
    const QString address = published.object().value("picUrl").toString();
    EXPECT_TRUE(address.endsWith(".jpg"));
    EXPECT_EQ(api().get("/room/pubPicList", fields, host.token).list("list"), QJsonArray{address});
    EXPECT_EQ(api().get("/room/pubPicList", fields, other.token).code, 403);
    EXPECT_EQ(api().get("/room/pubPicList", {{"uid", text(other.uid)}, {"roomId", text(roomId)}}, other.token).code, 403);
    EXPECT_EQ(api().upload("/room/pubPic", {{"uid", text(host.uid)}, {"roomId", text(roomId)}},
                           {{"pubPic", "x.png", "image/png", pngBytes(8, 62)}}, other.token).code, 403);
    EXPECT_EQ(api().get("/room/pubPicList", fields, host.token).list("list").size(), 1);
    // The board is a list of its own.
    EXPECT_TRUE(board(host, roomId).isEmpty());
}

// Pictures made to keep a decoder busy: a progressive JPEG whose last scan
// repeats (legal, and each repeat of a few bytes makes a decoder walk
// every block again), the same behind one junk byte that hid its scans
// from the markers' walk (libjpeg skips it and decodes every scan), and a
// 1 x 1 PNG whose compressed rows run on for gigabytes, and one whose text
// does. Every place a picture is uploaded refuses them and keeps nothing:
// the first from its markers, the second when the decoder has counted one
// scan too many, the PNGs before they are inflated.
TEST(Picture, PicturesMadeToKeepADecoderBusyAreRefusedWherePicturesAreUploaded)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const qint64 roomId = server.liveRoom(host).value("roomId").toInteger();
    const struct {
        const char* name;
        QByteArray bytes;
    } crafted[] = {
        {"scans the markers show", progressiveJpeg(4096, 3000)},
        {"scans behind a junk byte", bltest::withJunkBeforeFirstScan(progressiveJpeg(1024, 3000))},
        {"compressed rows that run on", bltest::pngWithDataAfterItsRows(64 * 1024 * 1024)},
        {"a comment that inflates to 16 MiB", bltest::withCompressedComment(pngBytes(8, 1), bltest::zlibOfZeros(16 << 20))},
    };
    struct Upload {
        const char* path;
        Fields fields;
        const char* field;
    };
    const QList<Upload> uploads{
        {"/user/setUserInfo", {}, "multipartFile"},
        {"/room/update", {{"roomId", text(roomId)}}, "backPic"},
        {"/room/uploadBackgroundPics", {{"roomId", text(roomId)}}, "picFiles"},
        {"/room/pubPic", {{"uid", text(host.uid)}, {"roomId", text(roomId)}}, "pubPic"},
    };
    const int filesBefore = server.storedFileCount();
    for (const auto& picture : crafted) {
        for (const Upload& upload : uploads) {
            const Answer answer = api().upload(upload.path, upload.fields,
                                               {{upload.field, "crafted.bin", "image/jpeg", picture.bytes}}, host.token);
            EXPECT_EQ(answer.code, 413) << picture.name << " " << upload.path << answer.raw.toStdString();
            EXPECT_EQ(answer.msg, QStringLiteral("图片过于复杂，请换一张图片")) << picture.name << " " << upload.path;
        }
    }
    EXPECT_EQ(server.storedFileCount(), filesBefore);
}

// Two threads decode the pictures of every user. A host's board uploads,
// slow but honest, queue behind each other, not in front of everyone
// else's: an avatar sent while they wait is decoded as soon as a thread is
// free, and one user may have only a few uploads waiting at once.
TEST(Picture, AnAvatarIsDecodedBeforeAnotherUsersQueueOfUploadsDrains)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const Session listener = server.signUp();
    const qint64 roomId = server.liveRoom(host).value("roomId").toInteger();
    // Within the scan limits, and every scan walks all its pixels.
    const QByteArray slow = slowJpeg();
    constexpr int kUploads = 6; // as many as one client sends at once
    ApiClient hostClient(api().base());
    ApiClient listenerClient(api().base());
    QList<QNetworkReply*> answered; // in the order the answers came
    const auto start = [&](QNetworkReply* reply) {
        QObject::connect(reply, &QNetworkReply::finished, [&answered, reply] { answered.append(reply); });
        return reply;
    };
    QList<QNetworkReply*> board;
    for (int i = 0; i < kUploads; ++i) {
        board.append(start(hostClient.startUpload("/room/uploadBackgroundPics", {{"roomId", text(roomId)}},
                                                  {picture(slow, "slow.jpg")}, host.token)));
    }
    // The uploads past the bound are refused as soon as they arrive: once
    // they are, every upload of the host has reached the service. On a quiet
    // machine some of them may have been decoded by then already; only
    // those still waiting count.
    const auto refusedSoFar = [&] {
        return std::count_if(answered.cbegin(), answered.cend(), [](QNetworkReply* reply) {
            const QJsonDocument answer = QJsonDocument::fromJson(reply->peek(reply->bytesAvailable()));
            return answer.object().value("h").toObject().value("code").toInt() == 429;
        });
    };
    bltest::waitUntil([&] { return refusedSoFar() >= kUploads - devserver::PictureWork::kMaxUploadsPerUser; },
                      std::chrono::seconds(20));
    const qsizetype decodedAtSend = answered.size() - refusedSoFar();
    QNetworkReply* avatar = start(listenerClient.startUpload(
        "/user/setUserInfo", {}, {{"multipartFile", "head.png", "image/png", pngBytes(256, 7)}}, listener.token));
    EXPECT_EQ(listenerClient.finish(avatar).code, 200);
    int decodedBefore = 0;
    int refused = 0;
    for (QNetworkReply* reply : board) {
        const Answer answer = hostClient.finish(reply);
        const bool before = answered.indexOf(reply) < answered.indexOf(avatar);
        if (answer.code == 429) {
            ++refused;
            EXPECT_EQ(answer.msg, QStringLiteral("图片处理中，请稍后再试"));
        } else {
            EXPECT_EQ(answer.code, 200) << answer.raw.toStdString();
            decodedBefore += before ? 1 : 0;
        }
    }
    EXPECT_LE(decodedBefore - decodedAtSend, devserver::PictureWork::kThreads) << "only the decodes under way went first";
    EXPECT_GE(refused, 1) << "one user's uploads waiting at once are bounded";
}

TEST(Picture, AProgressiveJpegAsEncodersWriteItIsTaken)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const qint64 roomId = server.liveRoom(host).value("roomId").toInteger();
    const Answer answer = api().upload("/room/uploadBackgroundPics", {{"roomId", text(roomId)}},
                                       {picture(progressiveJpeg(4096), "photo.jpg")}, host.token);
    EXPECT_EQ(answer.code, 200) << answer.raw.toStdString();
}

// Pictures are stored once decoded: the uploader must host the room then
// too. A room deleted while they decode gets none of them.
TEST(Picture, PicturesOfARoomDeletedWhileTheyDecodeAreNotStored)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const qint64 roomId = server.createRoom(host).value("roomId").toInteger();
    server.setRoomState(roomId, 10);
    RawLink link(api().base());
    link.send(apiRequest("/room/pubPic", host.token, {{"uid", text(host.uid)}, {"roomId", text(roomId)}},
                         {{"pubPic", "pub.jpg", "image/jpeg", pictureBytes(2048, 2048, "JPEG")}})
              + apiRequest("/room/delete", host.token, {{"roomId", text(roomId)}}, {}, true));
    EXPECT_TRUE(link.waitClosed(30000));
    const QByteArray& got = link.received();
    EXPECT_TRUE(got.contains("\"code\":404")) << got.toStdString();
    EXPECT_GT(got.indexOf("\"code\":200"), got.indexOf("\"code\":404")) << "the deletion, answered second, came first";
    EXPECT_EQ(server.databaseInteger("SELECT COUNT(*) FROM room_pictures WHERE room_id = ?", {roomId}), 0);
}

// The uploads waiting for their decode hold at most --max-picture-memory in
// all, whoever sent them: past it an upload is refused at once, as one past
// its user's bound is, and taken once the others are answered. The host's
// board upload is decoding when the others come, on the same link.
TEST(Picture, UploadsWaitingForTheirDecodeAreBoundedInBytesOverAllUsers)
{
    DevServerProcess server;
    ASSERT_TRUE(server.start(DevServerProcess::defaultArguments() + QStringList{"--max-picture-memory", "1"}));
    ApiClient client(server.baseUrl());
    const auto signIn = [&](const char* mobile) {
        return client.login(QString::fromLatin1(mobile), DevServerProcess::kSmsCode);
    };
    const Answer hostLogin = signIn("13800000001");
    const QByteArray host = hostLogin.header("x-auth-token");
    const QByteArray listener = signIn("13800000005").header("x-auth-token");
    const QByteArray other = signIn("13800000006").header("x-auth-token");
    const Fields room{{"uid", text(hostLogin.object().value("id").toInteger())},
                      {"title", "t"},
                      {"introduce", "i"},
                      {"price", "0"},
                      {"liveStartTime", "-1"}};
    const qint64 roomId = client.post("/room/create", room, host).object().value("roomId").toInteger();
    ASSERT_GT(roomId, 0);
    const QByteArray large = noisePng(480);
    ASSERT_GT(large.size(), 512 * 1024) << "two of them do not fit in 1 MiB";
    const auto avatar = [](const QByteArray& bytes) { return FilePart{"multipartFile", "head.png", "image/png", bytes}; };

    RawLink link(server.baseUrl());
    // Every decode of the slow pictures walks all their pixels many times over.
    QList<FilePart> board(3, picture(slowJpeg(), "slow.jpg"));
    board.append(picture(large, "large.png"));
    link.send(apiRequest("/room/uploadBackgroundPics", host, {{"roomId", text(roomId)}}, board)
              + apiRequest("/user/setUserInfo", listener, {}, {avatar(large)})
              + apiRequest("/user/setUserInfo", other, {}, {avatar(pngBytes(16, 3))}, true));
    ASSERT_TRUE(link.waitClosed(60000));
    const QByteArray& got = link.received();
    const qsizetype refused = got.indexOf("\"code\":429");
    ASSERT_GT(refused, 0) << got.toStdString();
    EXPECT_GT(refused, got.indexOf("picUrls")) << "the board upload is taken";
    EXPECT_LT(refused, got.lastIndexOf("\"code\":200")) << "a small one still fits";
    EXPECT_EQ(got.count("\"code\":200"), 2) << got.toStdString();
    EXPECT_TRUE(got.contains("图片处理中，请稍后再试"));

    // Alone, an upload is taken even when it is larger than the bound.
    const QByteArray larger = noisePng(640);
    ASSERT_GT(larger.size(), 1024 * 1024);
    const Answer again = client.upload("/user/setUserInfo", {}, {avatar(larger)}, listener);
    EXPECT_EQ(again.code, 200) << "taken once the others are answered: " << again.raw.toStdString();
    EXPECT_EQ(server.stop(), 0);
}
