// The photo album over a temporary folder: what it keeps, in which order,
// and the bounded decoding.
#include "platform/PhotoLibrary.h"

#include <QBuffer>
#include <QImage>

#include "platform/Profile.h"

#include "support/PhotoAlbum.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

namespace {

// A PNG header claiming the size, with no picture data behind it.
QByteArray pngHeaderClaiming(quint32 width, quint32 height)
{
    // A real 1x1 PNG supplies a valid signature and IHDR chunk. Only the size fields are
    // overwritten.
    QImage tiny(1, 1, QImage::Format_RGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    tiny.save(&buffer, "PNG");
    // IHDR's width and height follow the 8-byte signature, the chunk
    // length and the chunk type.
    for (int i = 0; i < 4; ++i) {
        // Big-endian, byte 0 being the most significant: 10000 = 0x00002710 is written as 00 00 27
        // 10 at offsets 16 to 19, and the height goes at 20 to 23.
        bytes[16 + i] = char((width >> (24 - 8 * i)) & 0xFF);
        bytes[20 + i] = char((height >> (24 - 8 * i)) & 0xFF);
    }
    return bytes;
}

} // namespace

// The last argument orders the files, oldest first: b.dat (10), then a.jpg (20), then c.png (30).
// The BMP, the junk e.jpg and the empty f.png are all left out, whatever their names say.
TEST(PhotoLibrary, KeepsJpegAndPngByContentOldestFirst)
{
    bltest::PhotoAlbum album;
    album.write(QStringLiteral("c.png"), QSize(40, 30), "PNG", 30);
    album.write(QStringLiteral("a.jpg"), QSize(40, 30), "JPEG", 20);
    // Named as something else, still a photo by its bytes.
    album.write(QStringLiteral("b.dat"), QSize(40, 30), "JPEG", 10);
    album.write(QStringLiteral("d.bmp"), QSize(40, 30), "BMP", 5);
    album.writeBytes(QStringLiteral("e.jpg"), QByteArrayLiteral("not a picture at all"), 1);
    album.writeBytes(QStringLiteral("f.png"), QByteArray(), 2);
    EXPECT_EQ(album.names(), (QStringList{"b.dat", "a.jpg", "c.png"}));
    const auto assets = platform::PhotoLibrary::assets();
    // The format is read from the bytes, so b.dat, the oldest, reports jpeg.
    EXPECT_EQ(assets[0].format, "jpeg");
    EXPECT_EQ(assets[2].format, "png");
    EXPECT_EQ(assets[2].pixelSize, QSize(40, 30));
}

TEST(PhotoLibrary, ANameBreaksTiesOfTheSameMoment)
{
    bltest::PhotoAlbum album;
    // Both photos share the moment 0, so name order wins even though 2.png was written first.
    album.write(QStringLiteral("2.png"), QSize(4, 4), "PNG", 0);
    album.write(QStringLiteral("1.png"), QSize(4, 4), "PNG", 0);
    EXPECT_EQ(album.names(), (QStringList{"1.png", "2.png"}));
}

TEST(PhotoLibrary, TheSettingNamesTheFolderElseTheProfilesPhotos)
{
    {
        bltest::ScopedEnv setting("BL_PHOTO_LIBRARY", "/tmp/album-of-the-setting");
        EXPECT_EQ(platform::PhotoLibrary::folder(), QStringLiteral("/tmp/album-of-the-setting"));
    }
    // With the setting empty, the folder falls back to Photos inside the profile.
    bltest::ScopedEnv unset("BL_PHOTO_LIBRARY", QByteArray());
    EXPECT_EQ(platform::PhotoLibrary::folder(), platform::Profile::filePath(QStringLiteral("Photos")));
}

TEST(PhotoLibrary, WithoutAFolderTheAlbumIsEmpty)
{
    // An empty folder and a missing folder both give an empty list rather than an error. Setting
    // nullopt afterwards restores the default for later tests.
    platform::PhotoLibrary::setFolder(QString());
    EXPECT_TRUE(platform::PhotoLibrary::assets().isEmpty());
    platform::PhotoLibrary::setFolder(QStringLiteral("/nonexistent/album"));
    EXPECT_TRUE(platform::PhotoLibrary::assets().isEmpty());
    platform::PhotoLibrary::setFolder(std::nullopt);
}

TEST(PhotoLibrary, PicturesTooLargeToDecodeWithinBoundsAreLeftOut)
{
    bltest::PhotoAlbum album;
    // A PNG decodes whole: 10000 x 10000 would take 400 MB.
    album.writeBytes(QStringLiteral("huge.png"), pngHeaderClaiming(10000, 10000), 1);
    // 70000 x 1 is only 70000 pixels, yet it is still left out, so the bounds do not look at total
    // size alone.
    album.writeBytes(QStringLiteral("wide.png"), pngHeaderClaiming(70000, 1), 2);
    album.write(QStringLiteral("fine.png"), QSize(20, 20), "PNG", 3);
    EXPECT_EQ(album.names(), QStringList{"fine.png"});
}

TEST(PhotoLibrary, DecodesAtMostTheBoundKeepingTheShape)
{
    bltest::PhotoAlbum album;
    // The default bound is 2048: the scale is 2048/4000 = 0.512 and 3000 x 0.512 = 1536. With a
    // 160x160 bound the scale is 0.04, which turns 3000 into 120.
    album.write(QStringLiteral("big.jpg"), QSize(4000, 3000), "JPEG", 1);
    album.write(QStringLiteral("small.png"), QSize(300, 200), "PNG", 2);
    const auto assets = platform::PhotoLibrary::assets();
    ASSERT_EQ(assets.size(), 2);
    EXPECT_EQ(platform::PhotoLibrary::image(assets[0]).size(), QSize(2048, 1536));
    EXPECT_EQ(platform::PhotoLibrary::image(assets[0], QSize(160, 160)).size(), QSize(160, 120));
    EXPECT_EQ(platform::PhotoLibrary::image(assets[1]).size(), QSize(300, 200)) << "never enlarged";
}

TEST(PhotoLibrary, AFileThatChangedAfterListingGivesNoImage)
{
    bltest::PhotoAlbum album;
    const QString path = album.write(QStringLiteral("a.jpg"), QSize(40, 30), "JPEG", 1);
    const auto assets = platform::PhotoLibrary::assets();
    ASSERT_EQ(assets.size(), 1);
    // Same name and same moment, but the bytes are not a picture any more. The asset from the
    // earlier listing then gives a null image, and so does a file that is gone.
    album.writeBytes(QStringLiteral("a.jpg"), QByteArrayLiteral("gone bad"), 1);
    EXPECT_TRUE(platform::PhotoLibrary::image(assets[0]).isNull());
    QFile::remove(path);
    EXPECT_TRUE(platform::PhotoLibrary::image(assets[0]).isNull());
}
