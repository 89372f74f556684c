/*
 * Tests the image-picking action sheet on a plain screen, with a chooser installed on the platform
 * picker in place of the user: it records which source was asked for and returns a fixed green
 * photo, or nothing when the test makes it cancel. Each test opens the sheet, clicks one of its
 * buttons by index and then advances manual time so the picker's presentation, answer and
 * dismissal all run before results are checked. A parameterized suite sets camera availability and
 * authorization status to check when the camera picker opens and when a one-button notice appears
 * instead. The fixture's destructor puts the chooser, camera availability and authorization status
 * back, because all three are process-wide settings.
 */
#include "BLUI/Common/BLActionSheet.h"
#include "BLUI/Common/BLAlertView.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Common/UIViewController+ImagePicker.h"
#include "platform/ManualTime.h"
#include "platform/ui/ImagePickerController.h"

#include "support/ScreenHarness.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Source = platform::ImagePickerController::SourceType;

namespace {

// Members initialize in declaration order, so the harness exists before time refers to its clock
// and before the screen is shown in its window.
struct Picking : ::testing::Test {
    bltest::ScreenHarness harness;
    platform::ManualTime& time = harness.time;
    BLViewController* screen = harness.show<BLViewController>();
    QList<QImage> picked;
    QList<Source> asked;
    // A 40x30 photo is not square, so an edited result (30x30) can be told apart from an unedited
    // one by size alone.
    QImage photo{40, 30, QImage::Format_ARGB32};
    bool chooserCancels = false;

    Picking()
    {
        photo.fill(Qt::green);
        // An empty optional makes the picker behave as if the user cancelled; otherwise the green
        // photo is the picked image.
        platform::ImagePickerController::setChooser([this](Source source) {
            asked << source;
            return chooserCancels ? std::optional<QImage>() : std::optional<QImage>(photo);
        });
    }
    ~Picking() override
    {
        platform::ImagePickerController::resetChooser();
        platform::ImagePickerController::setCameraAvailable(false);
        platform::CameraAuthorization::setStatus(platform::CameraAuthorization::Status::NotDetermined);
    }
    // The sheet is looked up among the screen's view's children, while the alert is looked up in
    // the whole window.
    BLActionSheet* sheet() const { return screen->view()->findChild<BLActionSheet*>(); }
    BLAlertView* alert() { return harness.window().findChild<BLAlertView*>(); }
    // Six steps of 500 ms give three seconds of manual time, with queued events run after each
    // step, enough for presentation, the chooser's answer and dismissal to complete.
    void settle()
    {
        for (int i = 0; i < 6; ++i) {
            time.advance(500ms);
            bltest::processEvents();
        }
    }
    // Index 0 is the album, 1 the camera and 2 cancel, in the title order checked by the first
    // test; only 300 ms pass before the sheet must exist.
    void choose(bool allowEditing, int index)
    {
        BLImagePicker::showImagePickerActionSheetWithAllowsEditing(screen, allowEditing,
                                                                   [this](const QImage& image) { picked << image; });
        time.advance(300ms);
        ASSERT_NE(sheet(), nullptr);
        sheet()->buttons()[index]->click();
        settle();
    }
};

} // namespace

TEST_F(Picking, TheSheetOffersTheAlbumAndTheCamera)
{
    BLImagePicker::showImagePickerActionSheetWithCallback(screen, [](const QImage&) {});
    time.advance(300ms);
    ASSERT_NE(sheet(), nullptr);
    QStringList titles;
    for (auto* button : sheet()->buttons())
        titles << button->currentTitle();
    EXPECT_EQ(titles, (QStringList{"选取相册照片", "拍一张新的", "取消"}));
    EXPECT_TRUE(sheet()->title().isEmpty());
    EXPECT_FALSE(BLImagePicker::isAllowEditing(screen));
    EXPECT_FALSE(harness.grab(QStringLiteral("image-picking-sheet")).isEmpty());
}

TEST_F(Picking, TheAlbumHandsBackTheImageAfterThePickerLeaves)
{
    choose(false, 0);
    EXPECT_EQ(asked, QList<Source>{Source::PhotoLibrary});
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0].size(), QSize(40, 30));
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(Picking, WithEditingTheEditedImageComesBack)
{
    // With editing allowed the 40x30 photo comes back as 30x30, a square on the shorter side.
    choose(true, 0);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0].size(), QSize(30, 30));
    EXPECT_TRUE(BLImagePicker::isAllowEditing(screen));
}

TEST_F(Picking, CancellingCallsNothing)
{
    chooserCancels = true;
    choose(false, 0);
    EXPECT_TRUE(picked.isEmpty());
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

// name becomes the instantiated test's name through the lambda passed to the suite.
struct NoticeCase {
    const char* name;
    bool cameraAvailable;
    platform::CameraAuthorization::Status status;
    const char* message; // null: the camera picker opens
};

class CameraNotices : public Picking, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(CameraNotices, TheCameraOpensOnlyWhenThereIsOneAndItIsAllowed)
{
    const NoticeCase& c = GetParam();
    platform::ImagePickerController::setCameraAvailable(c.cameraAvailable);
    platform::CameraAuthorization::setStatus(c.status);
    choose(false, 1);
    // A null message means this case expects the camera picker to be asked for, with one image
    // handed back.
    if (!c.message) {
        EXPECT_EQ(asked, QList<Source>{Source::Camera});
        EXPECT_EQ(picked.size(), 1);
        return;
    }
    EXPECT_TRUE(asked.isEmpty()) << "no picker opens";
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title(), QStringLiteral("提示"));
    EXPECT_EQ(alert()->message(), QString::fromUtf8(c.message));
    EXPECT_EQ(alert()->numberOfButtons(), 1);
    EXPECT_EQ(alert()->buttonTitleAtIndex(0), QStringLiteral("确定"));
}

// Only a missing camera and a denied status produce a notice; a status not yet determined and a
// restricted one both let the camera picker open.
INSTANTIATE_TEST_SUITE_P(
    BLImagePicker, CameraNotices,
    ::testing::Values(
        NoticeCase{"NoCamera", false, platform::CameraAuthorization::Status::Authorized, "该设备不支持拍照"},
        NoticeCase{"Denied", true, platform::CameraAuthorization::Status::Denied,
                   "请在iPhone的'设置-隐私-相机'选项中，允许访问你的相机"},
        NoticeCase{"NotYetAsked", true, platform::CameraAuthorization::Status::NotDetermined, nullptr},
        NoticeCase{"Restricted", true, platform::CameraAuthorization::Status::Restricted, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Picking, TheSheetsCancelButtonDoesNothing)
{
    choose(false, 2);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(picked.isEmpty());
}
