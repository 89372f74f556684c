#pragma once
// The room's photo-picking page "相机胶卷": the platform's photo picker
// (at most 9 photos from the album, no camera, no videos, no full-size
// option, oldest first, a tap ticks without a preview) under the page's
// own bar with "取消".
//
//     auto* picker = new BLImagePickerController;
//     picker->setDidFinishPickingPhotosHandle([](const QList<QImage>& photos, auto&&, bool) { ... });
//     board->presentViewController(picker, true);
//
// "取消" dismisses the page without calling the handler. A confirm hands
// the photos to the handler (to nobody when none is set) and the picker
// dismisses the page. Main thread only.
#include "BLUI/Common/BLViewController.h"
#include "platform/ui/PhotoPickerController.h"

#include <QPointer>

class BLImagePickerController : public BLViewController {
    Q_OBJECT
public:
    using FinishHandler = platform::PhotoPickerController::FinishHandler;

    static constexpr int kMaxImagesCount = 9;

    BLImagePickerController();
    ~BLImagePickerController() override;

    void setDidFinishPickingPhotosHandle(FinishHandler block) { m_block = std::move(block); }

    void viewDidLoad() override;
    void cancelButtonDidClicked();

    platform::PhotoPickerController* pickViewController() const { return m_pickViewController; }

private:
    void setupPicker();
    void setupNavigationBar();

    QPointer<platform::PhotoPickerController> m_pickViewController;
    FinishHandler m_block;
};
