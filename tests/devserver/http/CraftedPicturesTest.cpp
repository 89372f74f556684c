// The stand-in service's upload check against the crafted pictures
// (support/CraftedPictures.h), as avatars: each row refused with its code
// or stored as it says, upright and with its colour profile, and no check
// holding much more than a decode may make (imageformat::PictureLimits)
// while it runs; and as covers.
#include "devserver/ApiError.h"
#include "devserver/FileStore.h"
#include "devserver/PictureCheck.h"
#include "imageformat/JpegDecoder.h"
#include "imageformat/PngDecoder.h"

#include "support/CraftedPictures.h"
#include "support/PeakMemory.h"

#include <QColorSpace>
#include <gtest/gtest.h>

using devserver::FileStore;
using devserver::PictureCheck;

namespace {

// A stored picture read back as a client reads it, by the shared decoders
// (Qt's own reader leaves out a colour profile whose last piece is short),
// and never with a colour profile past the bound a decode keeps.
QImage readBack(const QByteArray& stored)
{
    const char* const pastTheBound = "a colour profile past the bound was stored";
    if (imageformat::JpegDecoder::isJpeg(stored)) {
        const auto decoded = imageformat::JpegDecoder::decode(stored, QSize(), {});
        EXPECT_FALSE(decoded.profileDropped) << pastTheBound;
        return decoded.image;
    }
    const auto decoded = imageformat::PngDecoder::decode(stored, {});
    EXPECT_FALSE(decoded.profileDropped) << pastTheBound;
    return decoded.image;
}

struct Stored {
    int code = 200;
    QImage avatar; // as stored, read back
    int depth = 0; // of the decode
};

Stored storedAsAvatar(const QByteArray& bytes)
{
    Stored stored;
    try {
        const PictureCheck::Picture picture = PictureCheck::decode(bytes, PictureCheck::kAvatarSide);
        stored.depth = picture.image.depth();
        stored.avatar = readBack(PictureCheck::encode(picture, PictureCheck::kAvatarSide));
    } catch (const devserver::ApiError& error) {
        stored.code = error.code();
    }
    return stored;
}

} // namespace

TEST(CraftedPictures, EachAvatarIsRefusedOrStoredAsItsRowSaysWithinWhatADecodeMayHold)
{
    for (const bltest::CraftedPicture& row : bltest::craftedPictures()) {
        SCOPED_TRACE(row.name.toStdString());
        const long before = bltest::restartPeakResident();
        const Stored stored = storedAsAvatar(row.bytes);
        EXPECT_LT(bltest::peakResidentKiB() - before, bltest::kMostHeldKiB);
        EXPECT_EQ(stored.code, row.code);
        EXPECT_EQ(stored.avatar.isNull() ? QSize() : stored.avatar.size(), row.stored);
        if (stored.avatar.isNull())
            continue;
        EXPECT_EQ(stored.depth, 32) << "8 bits a channel";
        EXPECT_TRUE(row.orientation == 0 || bltest::showsUpright(stored.avatar));
        EXPECT_EQ(stored.avatar.colorSpace() == QColorSpace(QColorSpace::DisplayP3), row.displayP3);
    }
}

// ---- As covers --------------------------------------------------------

// A cover is stored as an avatar is, larger: without a colour profile past
// what a decode keeps. (Board pictures, kept as they came:
// BoardPicturesApiTest.)
TEST(CraftedPictures, EachCoverIsRefusedOrStoredAsItsRowSays)
{
    for (const bltest::CraftedPicture& row : bltest::craftedPictures()) {
        SCOPED_TRACE(row.name.toStdString());
        QByteArray cover;
        int code = 200;
        try {
            cover = FileStore::prepareImage(row.bytes, FileStore::Cover).bytes;
        } catch (const devserver::ApiError& error) {
            code = error.code();
        }
        EXPECT_EQ(code, row.code);
        if (code == 200) {
            EXPECT_EQ(readBack(cover).colorSpace() == QColorSpace(QColorSpace::DisplayP3), row.displayP3);
        }
    }
}
