/*
 * Puts the platform photo picker inside this page as a child, under the page's own navigation bar.
 * viewDidLoad configures the picker first and then builds the bar with its title and cancel
 * button. The picker's finish callback goes through a guarded pointer and reads m_block only when
 * the user confirms. A handler set after load therefore still runs, and a confirm that arrives
 * after the page is gone is dropped.
 */
#include "BLUI/Live/BLImagePickerController.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLMetrics.h"
#include "BLUI/Common/UIControl+BL.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    const char* title = "相机胶卷";
    const char* cancelTitle = "取消";
    double barAlpha = 0.9;
} kImagePickerStyle;

} // namespace

BLImagePickerController::BLImagePickerController() = default;

BLImagePickerController::~BLImagePickerController() = default;

void BLImagePickerController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLImagePickerController"));
    // The default status bar style suits the bar, which is white at 0.9 opacity.
    setStatusBarStyle(StatusBarStyle::Default);
    setupPicker();
    setupNavigationBar();
}

void BLImagePickerController::setupPicker()
{
    auto* picker = new platform::PhotoPickerController(kMaxImagesCount);
    // The picker's own bar is hidden because this page's bar takes its place.
    picker->navigationBarHidden = true;
    picker->allowTakePicture = false;
    picker->allowPickingVideo = false;
    picker->allowPickingImage = true;
    picker->allowPickingOriginalPhoto = false;
    // Photos are sorted oldest first.
    picker->sortAscendingByModificationDate = true;
    picker->allowPreview = false;
    picker->oKButtonTitleColorNormal = BLColors::kTheme;
    picker->oKButtonTitleColorDisabled = BLColors::kPlaceholder;
    // The picker's view fills the whole page (edges()), so this inset keeps its first row from
    // starting under the page's navigation bar.
    picker->topInset = BLMetrics::kNavigationBarHeight;
    QPointer<BLImagePickerController> self(this);
    picker->setDidFinishPickingPhotosHandle(
        [self](const QList<QImage>& photos, const QList<platform::PhotoAsset>& assets, bool original) {
            // If no handler is set, a confirm hands the photos to nobody.
            if (self && self->m_block)
                self->m_block(photos, assets, original);
        });
    addChildViewController(picker);
    platform::addSubview(view(), picker->view());
    platform::Constraints::make(picker->view()).edges();
    m_pickViewController = picker;
}

void BLImagePickerController::setupNavigationBar()
{
    setLeftBackButtonHidden(true);
    addNavigation();
    setTitle(BLLocalizedString(QString::fromUtf8(kImagePickerStyle.title)));

    auto* cancel = new platform::Button;
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setTitle(BLLocalizedString(QString::fromUtf8(kImagePickerStyle.cancelTitle)));
    cancel->setTitleFont(BLFont::fontOfSize(BLMetrics::kBodyFontSize));
    cancel->setTitleColor(BLColors::kNavigationText);
    addNavigationRightView(cancel, QSizeF(BLMetrics::kNavigationButtonSide, BLMetrics::kNavigationButtonSide));
    // Cancel only dismisses the page and never calls m_block.
    BLControl::addActionHandler(cancel, [this](platform::Control*) { cancelButtonDidClicked(); });

    setupNavigationWithColor(BLColors::withAlpha(Qt::white, kImagePickerStyle.barAlpha));
    setupTitleColor(BLColors::kNavigationText);
}

void BLImagePickerController::cancelButtonDidClicked()
{
    dismissViewController(true);
}
