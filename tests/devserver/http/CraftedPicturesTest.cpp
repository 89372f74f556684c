// The stand-in service's upload check against the crafted pictures
// (support/CraftedPictures.h), as avatars: each row refused with its code
// or stored as it says, upright and with its colour profile, and no check
// holding much more than a decode may make (imageformat::PictureLimits)
// while it runs.
#include "devserver/ApiError.h"
#include "devserver/PictureCheck.h"
#include "imageformat/PictureLimits.h"

#include "support/CraftedPictures.h"
#include "support/PeakMemory.h"

#include <QColorSpace>
#include <gtest/gtest.h>

using devserver::PictureCheck;

namespace {

constexpr long kMostHeldKiB = 2 * imageformat::PictureLimits::kMaxDecodeBytes / 1024;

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

bool near(QRgb pixel, QColor expected)
{
    const QColor found(pixel);
    return std::abs(found.red() - expected.red()) < 48 && std::abs(found.green() - expected.green()) < 48
        && std::abs(found.blue() - expected.blue()) < 48;
}

} // namespace

TEST(CraftedPictures, EachAvatarIsRefusedOrStoredAsItsRowSaysWithinWhatADecodeMayHold)
{
    for (const bltest::CraftedPicture& row : bltest::craftedPictures()) {
        SCOPED_TRACE(row.name.toStdString());
        const long before = bltest::restartPeakResident();
        const Stored stored = storedAsAvatar(row.bytes);
        EXPECT_LT(bltest::peakResidentKiB() - before, kMostHeldKiB);
        EXPECT_EQ(stored.code, row.code);
        EXPECT_EQ(stored.avatar.isNull() ? QSize() : stored.avatar.size(), row.stored);
        if (stored.avatar.isNull())
            continue;
        EXPECT_EQ(stored.depth, 32) << "8 bits a channel";
        if (row.orientation != 0) {
            const QImage& image = stored.avatar;
            EXPECT_TRUE(near(image.pixel(4, 4), Qt::red));
            EXPECT_TRUE(near(image.pixel(image.width() - 5, 4), Qt::blue));
            EXPECT_TRUE(near(image.pixel(4, image.height() - 5), Qt::green));
        }
        EXPECT_EQ(stored.avatar.colorSpace() == QColorSpace(QColorSpace::DisplayP3), row.displayP3);
    }
}
