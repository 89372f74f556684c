/*
 * Tests FileStore and Rooms directly, without a running server, using temporary folders and a
 * temporary database. Each stored file gets a name that is a long digest-style name plus an
 * extension. Bytes that are refused raise ApiError with a code of 400, 413 or 415. Avatars and
 * covers are re-encoded to a bounded width, and only names of that exact shape, or the last
 * segment of an address, are accepted as file names. The Rooms tests check that overdue scheduled
 * lives expire, and they check the clock text of a duration.
 */
#include "devserver/ApiError.h"
#include "devserver/Clock.h"
#include "devserver/Database.h"
#include "devserver/FileStore.h"
#include "devserver/PublicUrls.h"
#include "devserver/Rooms.h"
#include "devserver/support/ApiClient.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using devserver::ApiError;
using devserver::FileStore;

namespace {
// Sixty-four 'a' characters plus .png: a name that isValidName accepts, reused where a valid name
// is needed.
const QString kName = QString(64, QLatin1Char('a')) + ".png";
}

TEST(FileStore, StoresPicturesUnderTheDigestOfTheirBytesOnce)
{
    QTemporaryDir folder;
    FileStore store(folder.path());
    QString error;
    // prepare has to succeed before any store call uses the folder.
    ASSERT_TRUE(store.prepare(&error));
    const QByteArray png = devservertest::pngBytes(8, 1);
    const QString name = store.storeImage(png);
    EXPECT_TRUE(name.endsWith(".png"));
    // Storing the same bytes again returns the same name and writes no second file, so the folder
    // ends with two files, one PNG and one JPEG.
    EXPECT_EQ(store.storeImage(png), name);
    EXPECT_TRUE(store.storeImage(devservertest::jpegBytes(8, 1)).endsWith(".jpg"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
    EXPECT_TRUE(store.contains(name));
}

struct ImageCase {
    // what labels the failure message, data holds the bytes to check, and code is the ApiError
    // code that checkImage must throw.
    const char* what;
    QByteArray data;
    int code;
};

class FileStoreRefusedImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P(FileStoreRefusedImage, IsRefusedWithItsCode)
{
    try {
        FileStore::checkImage(GetParam().data);
        // Reaching this line means checkImage accepted the bytes, which fails the case.
        FAIL() << GetParam().what;
    } catch (const ApiError& error) {
        EXPECT_EQ(error.code(), GetParam().code) << GetParam().what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, FileStoreRefusedImage,
    ::testing::Values(ImageCase{"empty", QByteArray(), 400}, ImageCase{"text", QByteArray("hello world"), 415},
                      ImageCase{"a GIF", QByteArray("GIF89a\x01\x00\x01\x00"), 415},
                      ImageCase{"a PNG signature cut short", QByteArray("\x89PNG\r\n"), 415},
                      ImageCase{"over 5 MiB", QByteArray("\xff\xd8\xff") + QByteArray(5 * 1024 * 1024, 'x'), 413},
                      ImageCase{"a PNG signature before a page",
                                QByteArray("\x89PNG\r\n\x1a\n<html><script>alert(1)</script></html>"), 415},
                      ImageCase{"a JPEG start before a page", QByteArray("\xff\xd8\xff<html></html>"), 415},
                      ImageCase{"a 60000 x 60000 header", devservertest::craftedPng(60000, 60000, QByteArray("x")), 413},
                      ImageCase{"a 4097-pixel-wide header", devservertest::craftedPng(4097, 1, QByteArray("x")), 413},
                      ImageCase{"a decompression bomb", devservertest::craftedPng(8000, 8000), 413},
                      ImageCase{"pixels that do not inflate", devservertest::craftedPng(64, 64, QByteArray(300, '\x55')), 415},
                      ImageCase{"a PNG cut in half", devservertest::pngBytes(64, 3).left(devservertest::pngBytes(64, 3).size() / 2), 415}));

TEST(FileStore, StoresAvatarsAndCoversReencodedNoLargerThanShown)
{
    QTemporaryDir folder;
    FileStore store(folder.path());
    QString error;
    ASSERT_TRUE(store.prepare(&error));
    struct Case {
        FileStore::ImageUse use;
        QByteArray data;
        QSize stored;
        const char* extension;
    };
    // Avatars and covers scaled down to 640 wide keep their ratio: 2000x1000 times 640/2000 gives
    // 640x320, and 1500x3000 times 640/1500 gives 640x1280. A 300-wide avatar is not enlarged, and
    // a Picture keeps its size.
    const Case cases[] = {
        {FileStore::Avatar, devservertest::pictureBytes(2000, 1000, "PNG"), QSize(640, 320), "png"},
        {FileStore::Avatar, devservertest::pictureBytes(300, 400, "JPEG"), QSize(300, 400), "jpg"},
        {FileStore::Cover, devservertest::pictureBytes(1500, 3000, "JPEG"), QSize(640, 1280), "jpg"},
        {FileStore::Picture, devservertest::pictureBytes(2000, 1000, "PNG"), QSize(2000, 1000), "png"},
    };
    for (const Case& c : cases) {
        const QString name = store.storeImage(c.data, c.use);
        EXPECT_TRUE(name.endsWith(c.extension)) << name.toStdString();
        const QImage stored(folder.path() + "/" + name);
        EXPECT_EQ(stored.size(), c.stored) << name.toStdString();
    }
    // Bytes after the picture go with the re-encoding.
    const QByteArray trailing = devservertest::pngBytes(16, 4) + "<html></html>";
    // The stored file is a fresh encoding of the decoded pixels, so text appended after the PNG
    // data is not carried over.
    QFile kept(folder.path() + "/" + store.storeImage(trailing, FileStore::Avatar));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_FALSE(kept.readAll().contains("<html>"));
}

class FileStoreNames : public ::testing::TestWithParam<std::pair<QString, bool>> {};

TEST_P(FileStoreNames, OnlyDigestNamesAreValid)
{
    EXPECT_EQ(FileStore::isValidName(GetParam().first), GetParam().second) << GetParam().first.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileStoreNames,
    ::testing::Values(std::pair{kName, true}, std::pair{QString(64, 'f') + ".m4a", true},
                      std::pair{QString(64, 'A') + ".png", false}, std::pair{QString(63, 'a') + ".png", false},
                      std::pair{QString(64, 'a') + ".exe", false}, std::pair{"../" + kName, false},
                      std::pair{QString("..%2F") + kName, false}, std::pair{QString("devserver.sqlite"), false},
                      std::pair{QString(), false}));

TEST(FileStore, TakesTheNameFromTheEndOfAnAddressOnly)
{
    EXPECT_EQ(FileStore::nameFromAddress("http://127.0.0.1:1/files/" + kName), kName);
    EXPECT_EQ(FileStore::nameFromAddress(kName), kName);
    // The last segment of the address must itself be a valid name, so a .. segment or a trailing
    // slash throws rather than yielding some other name.
    EXPECT_THROW(FileStore::nameFromAddress("http://127.0.0.1:1/files/../devserver.sqlite"), ApiError);
    EXPECT_THROW(FileStore::nameFromAddress("http://127.0.0.1:1/files/" + kName + "/"), ApiError);
    EXPECT_THROW(FileStore::nameFromAddress(".."), ApiError);
}

TEST(Rooms, ScheduledLivesExpireTwoHoursAfterTheirPlannedStart)
{
    QTemporaryDir folder;
    devserver::Database db;
    QString error;
    ASSERT_TRUE(db.open(folder.filePath("db.sqlite"), &error)) << error.toStdString();
    ASSERT_TRUE(db.isNew());
    // createSchema is called only after isNew confirms the file was just made.
    db.createSchema();
    devserver::PublicUrls urls;
    devserver::Rooms rooms(db, urls);
    const qint64 now = devserver::nowMs();
    const qint64 owner = db.exec("INSERT INTO users(created_ms) VALUES(0)").lastInsertId;
    // Each call inserts a room for the owner with the given planned start and status and returns
    // its id.
    auto room = [&](qint64 plannedStart, int state) {
        return db.exec("INSERT INTO rooms(uid, title, introduce, live_start_ms, status, created_ms) VALUES(?, 't', 'i', ?, ?, 0)",
                       {owner, plannedStart, state})
            .lastInsertId;
    };
    // Planned starts are placed relative to now: one second past kExpireAfterMs should expire, one
    // minute short of it should not, and a room that is already Live is left alone however old its
    // start is.
    const qint64 overdue = room(now - devserver::Rooms::kExpireAfterMs - 1000, devserver::Rooms::NotStarted);
    const qint64 late = room(now - devserver::Rooms::kExpireAfterMs + 60000, devserver::Rooms::NotStarted);
    const qint64 liveLongAgo = room(now - 10 * devserver::Rooms::kExpireAfterMs, devserver::Rooms::Live);
    rooms.expireOverdue();
    EXPECT_EQ(rooms.find(overdue, 0)->value("status").toInt(), devserver::Rooms::Expired);
    EXPECT_EQ(rooms.find(late, 0)->value("status").toInt(), devserver::Rooms::NotStarted);
    EXPECT_EQ(rooms.find(liveLongAgo, 0)->value("status").toInt(), devserver::Rooms::Live);
}

TEST(Rooms, DurationTextIsHoursMinutesSeconds)
{
    EXPECT_EQ(devserver::Rooms::durationText(0), "00:00:00");
    // 3723999 ms is 3723 whole seconds, or 1 h 2 min 3 s; the leftover 999 ms is dropped.
    EXPECT_EQ(devserver::Rooms::durationText(3723999), "01:02:03");
    // Hours are not wrapped at 24, and a negative duration is shown as zero.
    EXPECT_EQ(devserver::Rooms::durationText(100LL * 3600 * 1000), "100:00:00");
    EXPECT_EQ(devserver::Rooms::durationText(-5), "00:00:00");
}
