// The stand-in service's upload check against the crafted pictures
// (support/CraftedPictures.h), as avatars: each row refused with its code
// or stored as it says, upright and with its colour profile, and no check
// holding much more than a decode may make (imageformat::PictureLimits)
// while it runs.
#include "devserver/ApiError.h"
#include "devserver/PictureCheck.h"

#include "support/CraftedPictures.h"
#include "support/PeakMemory.h"

#include <QColorSpace>
#include <gtest/gtest.h>

using devserver::PictureCheck;

namespace {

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
        stored.avatar = QImage::fromData(PictureCheck::encode(picture, PictureCheck::kAvatarSide));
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
