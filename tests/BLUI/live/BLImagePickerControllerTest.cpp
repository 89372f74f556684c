// The room's photo-picking page "相机胶卷" over a test album: its bar, the
// picker's settings, and that "取消" and a confirm without a handler close
// it without handing pictures to anyone.
#include "BLUI/Common/BLNavigationBar.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Live/BLImagePickerController.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhotoPickerController.h"

#include "support/PhotoAlbum.h"
#include "support/ScreenHarness.h"

#include <gtest/gtest.h>

namespace {

// Each instance fills an album with three pictures, shows a plain page in a 320x568 harness and
// presents a new picker over it. The album is declared before the harness, so it is constructed
// first.
struct Presented {
    Presented()
    {
        album.fill(3);
        page = h.show<BLViewController>();
        picker = new BLImagePickerController;
        page->presentViewController(picker, false);
        h.settle();
    }
    // This returns null once the picker has been dismissed.
    platform::ViewController* presented() const { return h.navigationController()->presentedViewController(); }

    bltest::PhotoAlbum album;
    bltest::ScreenHarness h{QStringLiteral("320x568@2")};
    BLViewController* page = nullptr;
    // A QPointer, so a picker deleted on dismissal reads as null.
    QPointer<BLImagePickerController> picker;
};

} // namespace

TEST(BLImagePickerController, ShowsTheAlbumUnderItsBarWithTheRoomsSettings)
{
    Presented p;
    platform::PhotoPickerController* pick = p.picker->pickViewController();
    ASSERT_TRUE(pick);
    // Up to nine pictures, with no camera, video, original photo or preview. The album is sorted
    // by modification date, oldest first.
    EXPECT_EQ(pick->maxImagesCount(), 9);
    EXPECT_FALSE(pick->allowTakePicture);
    EXPECT_FALSE(pick->allowPickingVideo);
    EXPECT_FALSE(pick->allowPickingOriginalPhoto);
    EXPECT_FALSE(pick->allowPreview);
    EXPECT_TRUE(pick->sortAscendingByModificationDate);
    EXPECT_EQ(pick->oKButtonTitleColorNormal, QColor(0xfb, 0x5d, 0x51));
    EXPECT_EQ(pick->oKButtonTitleColorDisabled, QColor(0xB6, 0xB6, 0xAD));
    // All three album pictures are listed, and the inner picker's view fills the outer one.
    EXPECT_EQ(pick->assets().size(), 3);
    EXPECT_EQ(platform::frame(pick->view()), platform::frame(p.picker->view()));
    EXPECT_EQ(p.picker->navigationBar()->titleLabel()->text(), QStringLiteral("相机胶卷"));
    auto* cancel = p.h.child<platform::Button>(QStringLiteral("cancelButton"));
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->currentTitle(), QStringLiteral("取消"));
    EXPECT_EQ(platform::frame(cancel).size(), QSizeF(44, 44));
    p.h.grab(QStringLiteral("image-picker-320"));
}

TEST(BLImagePickerController, CancelClosesWithoutCallingTheHandler)
{
    Presented p;
    int calls = 0;
    // A picture is ticked before cancel, so any call to the handler would have had a picture to
    // hand over.
    p.picker->setDidFinishPickingPhotosHandle([&](const QList<QImage>&, const auto&, bool) { ++calls; });
    p.picker->pickViewController()->toggleTick(0);
    p.h.tap(QStringLiteral("cancelButton"));
    p.h.settle();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(p.presented(), nullptr);
}

TEST(BLImagePickerController, AConfirmHandsThePicturesToTheHandlerOrToNobody)
{
    {
        Presented p;
        QList<QImage> photos;
        p.picker->setDidFinishPickingPhotosHandle([&](const QList<QImage>& picked, const auto&, bool) { photos = picked; });
        // One ticked picture arrives as exactly one image, and the picker closes.
        p.picker->pickViewController()->toggleTick(2);
        p.h.tap(QStringLiteral("doneButton"));
        p.h.settle();
        EXPECT_EQ(photos.size(), 1);
        EXPECT_EQ(p.presented(), nullptr);
    }
    {
        // No handler is set, yet the confirm still closes the picker.
        Presented p;
        p.picker->pickViewController()->toggleTick(0);
        p.h.tap(QStringLiteral("doneButton"));
        p.h.settle();
        EXPECT_EQ(p.presented(), nullptr) << "closed all the same";
    }
}
