// The multiple photo picker over a test album: ticks at once, its maximum,
// the confirm button's states, what a confirm hands on and that it closes
// the presented screen; and the automation hook that ticks by index.
#include "platform/automation/AutomationHooks.h"
#include "platform/automation/PhotoPickerHook.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PhotoPickerController.h"
#include "platform/ui/ViewController.h"

#include "support/PhotoAlbum.h"
#include "support/WindowHarness.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

// The last call of the picker's finish handler. original starts true so that the false handed on
// by a confirm can be seen.
struct Picked {
    QList<QImage> photos;
    QList<platform::PhotoAsset> assets;
    bool original = true;
    int calls = 0;
};

// The album is filled before the picker is built, so the picker lists these photos. It is
// presented without animation and settled, so the cells can be tapped at once.
struct Shown {
    explicit Shown(int photos, int max = 9, QSize size = QSize(120, 90))
    {
        album.fill(photos, size);
        root = new platform::ViewController;
        h.window().setRootViewController(root);
        picker = new platform::PhotoPickerController(max);
        picker->setDidFinishPickingPhotosHandle(
            [this](const QList<QImage>& photos, const QList<platform::PhotoAsset>& assets, bool original) {
                picked.photos = photos;
                picked.assets = assets;
                picked.original = original;
                ++picked.calls;
            });
        root->presentViewController(picker, false);
        h.settle();
    }
    // The index-th widget named photoCell, in the harness's order.
    void tapPhoto(int index) { h.tap(h.child<QWidget>(QStringLiteral("photoCell"), index)); }

    bltest::PhotoAlbum album;
    bltest::WindowHarness h{QStringLiteral("320x568@2")};
    platform::ViewController* root = nullptr;
    // QPointer becomes null if the picker is deleted after it closes, instead of dangling.
    QPointer<platform::PhotoPickerController> picker;
    Picked picked;
};

} // namespace

TEST(PhotoPickerController, ATapTicksAtOnceAndASecondUnticks)
{
    Shown shown(3);
    ASSERT_EQ(shown.picker->assets().size(), 3);
    EXPECT_EQ(shown.picker->collectionView()->numberOfItemsInSection(0), 3);
    // Nothing ticked, so confirming is disabled.
    EXPECT_FALSE(shown.picker->doneButton()->isEnabled());
    shown.tapPhoto(2);
    shown.tapPhoto(0);
    // Ticks are kept in tap order, not album order.
    EXPECT_EQ(shown.picker->tickedIndexes(), (QList<int>{2, 0}));
    EXPECT_TRUE(shown.picker->doneButton()->isEnabled());
    // The tick label of cell 2 shows ✓ while ticked, and is emptied by the second tap.
    EXPECT_EQ(shown.h.child<platform::Label>(QStringLiteral("photoTick"), 2)->text(), QStringLiteral("✓"));
    shown.tapPhoto(2);
    EXPECT_EQ(shown.picker->tickedIndexes(), QList<int>{0});
    EXPECT_TRUE(shown.h.child<platform::Label>(QStringLiteral("photoTick"), 2)->text().isEmpty());
    EXPECT_EQ(shown.picker->presentedViewController(), nullptr) << "no preview opens";
}

TEST(PhotoPickerController, RefusesATickPastTheMaximum)
{
    // 11 photos against a maximum of 9: toggling 0 to 10 ticks 0 to 8, and 9 and 10 are refused.
    Shown shown(11);
    for (int i = 0; i < 11; ++i)
        shown.picker->toggleTick(i);
    EXPECT_EQ(shown.picker->tickedIndexes().size(), 9);
    EXPECT_FALSE(shown.picker->toggleTick(10));
    // The album holds indexes 0 to 10, so both 11 and -1 are out of range and return false.
    EXPECT_FALSE(shown.picker->toggleTick(11)) << "outside the album";
    EXPECT_FALSE(shown.picker->toggleTick(-1));
    // Index 3 is already ticked, so toggling it unticks it even at the maximum.
    EXPECT_TRUE(shown.picker->toggleTick(3)) << "unticking is always allowed";
}

TEST(PhotoPickerController, ConfirmHandsOnBoundedPhotosInTickOrderAndCloses)
{
    Shown shown(3, 9, QSize(4000, 3000));
    shown.picker->oKButtonTitleColorNormal = Qt::red;
    shown.tapPhoto(1);
    shown.tapPhoto(0);
    shown.h.tap(QStringLiteral("doneButton"));
    shown.h.settle();
    ASSERT_EQ(shown.picked.calls, 1);
    ASSERT_EQ(shown.picked.photos.size(), 2);
    // Handed-on photos are bounded like the library's images: 4000x3000 becomes 2048x1536.
    EXPECT_EQ(shown.picked.photos[0].size(), QSize(2048, 1536));
    // Assets follow tick order, photo 1 first, then photo 0.
    EXPECT_EQ(QFileInfo(shown.picked.assets[0].path).fileName(), QStringLiteral("photo-1.jpg"));
    EXPECT_EQ(QFileInfo(shown.picked.assets[1].path).fileName(), QStringLiteral("photo-0.jpg"));
    EXPECT_FALSE(shown.picked.original);
    // A confirm also closes the picker, leaving root presenting nothing.
    EXPECT_EQ(shown.root->presentedViewController(), nullptr);
}

TEST(PhotoPickerController, ConfirmWithNothingTickedDoesNothing)
{
    Shown shown(2);
    // With no ticks, confirm neither calls the handler nor closes the picker.
    shown.picker->confirm();
    shown.h.settle();
    EXPECT_EQ(shown.picked.calls, 0);
    EXPECT_EQ(shown.root->presentedViewController(), shown.picker.data());
}

TEST(PhotoPickerController, TheDoneButtonTakesTheSettingsColours)
{
    bltest::PhotoAlbum album;
    album.fill(1);
    bltest::WindowHarness h(QStringLiteral("320x568@2"));
    auto* root = new platform::ViewController;
    h.window().setRootViewController(root);
    auto* picker = new platform::PhotoPickerController(9);
    // Both colours are set before presenting, and the done button shows them once the picker is on
    // screen.
    picker->oKButtonTitleColorNormal = QColor(0xfb, 0x5d, 0x51);
    picker->oKButtonTitleColorDisabled = QColor(0xB6, 0xB6, 0xAD);
    root->presentViewController(picker, false);
    h.settle();
    EXPECT_EQ(picker->doneButton()->titleColor(platform::Button::Normal), QColor(0xfb, 0x5d, 0x51));
    EXPECT_EQ(picker->doneButton()->titleColor(platform::Button::Disabled), QColor(0xB6, 0xB6, 0xAD));
    // Nothing is ticked, so the button is disabled and shows the disabled colour.
    EXPECT_EQ(picker->doneButton()->currentTitleColor(), QColor(0xB6, 0xB6, 0xAD));
}

TEST(PhotoPickerHook, TicksThumbnailsByIndexAndConfirms)
{
    // Registers the photoPicker hook. It is removed at the end so that other tests do not find it.
    platform::PhotoPickerHook::install();
    const auto call = [](const QJsonObject& args) {
        // Dereferences the hook's result, which holds only while the hook is registered.
        return *platform::AutomationHooks::call(QStringLiteral("photoPicker"), args);
    };
    {
        Shown shown(3);
        // The answer reports the album size (3) and the ticks now held.
        QJsonObject answer = call({{"tick", QJsonArray{0, 2}}});
        EXPECT_EQ(answer.value("count").toInt(), 3);
        EXPECT_EQ(answer.value("ticked").toArray(), (QJsonArray{0, 2}));
        // Index 3 is outside a 3-photo album, and a string instead of an array is also an error.
        EXPECT_TRUE(call({{"tick", QJsonArray{3}}}).contains("error"));
        EXPECT_TRUE(call({{"tick", "0"}}).contains("error"));
        // Confirming through the hook goes the same way as the done button: one handler call with
        // both ticked photos, then the picker closes.
        call({{"confirm", true}});
        shown.h.settle();
        EXPECT_EQ(shown.picked.calls, 1);
        EXPECT_EQ(shown.picked.photos.size(), 2);
        EXPECT_TRUE(call({}).contains("error")) << "no picker on screen once closed";
    }
    platform::AutomationHooks::remove(QStringLiteral("photoPicker"));
}
