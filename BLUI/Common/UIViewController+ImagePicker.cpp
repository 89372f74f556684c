/*
 * Lets any screen ask for a picture by hanging a named child object on the screen. That object
 * holds the callback and the editing flag and acts as the picker's delegate. A tap on the action
 * sheet goes through selectActionSheetIndex, which checks the camera when needed and presents the
 * platform picker. When picking finishes, the picker is dismissed and the chosen image is then
 * handed back. Because the attachment is a child of the screen it goes with the screen, and a
 * guarded pointer keeps a late dismissal from calling into a removed attachment.
 */
#include "BLUI/Common/UIViewController+ImagePicker.h"

#include "BLCore/BLLocalization.h"
#include "BLUI/Common/BLActionSheet.h"
#include "BLUI/Common/BLAlertView.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ViewController.h"

#include <QPointer>

namespace BLImagePicker {

namespace {

// The object name marks the attachment among the screen's children, and attachment() finds it by
// this name.
const char* const kAttachedName = "_bl_imagePicker";

// The values attached to the screen, and the picker's delegate.
class PickerAttachment : public QObject, public platform::ImagePickerControllerDelegate {
public:
    explicit PickerAttachment(platform::ViewController* controller)
        : QObject(controller)
    {
        setObjectName(QString::fromLatin1(kAttachedName));
    }

    Callback callback;
    bool allowEditing = false;

    void imagePickerControllerDidFinishPickingMediaWithInfo(platform::ImagePickerController* picker,
                                                            const platform::ImagePickerInfo& info) override
    {
        // The edited or original image is chosen by the attachment's flag, read at pick time, not
        // by the flag the picker was presented with.
        const QImage image = allowEditing ? info.editedImage : info.originalImage;
        QPointer<PickerAttachment> self(this);
        // The callback runs only once the dismissal completes, and only if the attachment still
        // exists then.
        picker->dismissViewController(true, [self, image] {
            if (self && self->callback)
                self->callback(image);
        });
    }

    void imagePickerControllerDidCancel(platform::ImagePickerController* picker) override
    {
        // A cancel only dismisses. The callback stays attached and is not called.
        picker->dismissViewController(true);
    }
};

PickerAttachment* attachment(const platform::ViewController* controller)
{
    if (!controller)
        return nullptr;
    // Only direct children are scanned and the first with the name wins. A child of another type
    // with that name yields null.
    for (QObject* child : controller->children()) {
        if (child->objectName() == QLatin1String(kAttachedName))
            return dynamic_cast<PickerAttachment*>(child);
    }
    return nullptr;
}

void showNotice(const char* message)
{
    auto* alert = new BLAlertView(BLLocalizedString(QString::fromUtf8(kNoticeTitle)),
                                  BLLocalizedString(QString::fromUtf8(message)), nullptr,
                                  BLLocalizedString(QString::fromUtf8(kConfirmTitle)));
    alert->show();
}

void presentPicker(platform::ViewController* controller, platform::ImagePickerController::SourceType source,
                   bool allowsEditing)
{
    auto* picker = new platform::ImagePickerController;
    picker->setSourceType(source);
    picker->setMediaTypes({QString::fromLatin1(platform::ImagePickerInfo::kMediaTypeImage)});
    // The delegate is the attachment. selectActionSheetIndex creates one before calling here, so
    // it is not null on this path.
    picker->setDelegate(attachment(controller));
    picker->setAllowsEditing(allowsEditing);
    controller->presentViewController(picker, true);
}

} // namespace

QObject* attachedPicker(const platform::ViewController* controller)
{
    return attachment(controller);
}

bool isAllowEditing(const platform::ViewController* controller)
{
    PickerAttachment* attached = attachment(controller);
    return attached && attached->allowEditing;
}

void showImagePickerActionSheetWithCallback(platform::ViewController* controller, Callback callback)
{
    showImagePickerActionSheetWithAllowsEditing(controller, false, std::move(callback));
}

void showImagePickerActionSheetWithAllowsEditing(platform::ViewController* controller, bool allowsEditing,
                                                 Callback callback)
{
    if (!controller)
        return;
    PickerAttachment* attached = attachment(controller);
    // There is one attachment per screen. A second request reuses it and replaces both the
    // callback and the flag.
    if (!attached)
        attached = new PickerAttachment(controller);
    attached->callback = std::move(callback);
    attached->allowEditing = allowsEditing;
    // The sheet holds only a guarded pointer to the screen, so a tap after the screen has gone
    // does nothing.
    QPointer<platform::ViewController> weak(controller);
    BLActionSheet* sheet = BLActionSheet::sheetWithTitle(
        QString(),
        {BLLocalizedString(QString::fromUtf8(kAlbumTitle)), BLLocalizedString(QString::fromUtf8(kCameraTitle))}, -1,
        [weak, allowsEditing](int index) {
            if (weak)
                selectActionSheetIndex(weak, index, allowsEditing);
        });
    sheet->showInView(controller->view());
}

void selectActionSheetIndex(platform::ViewController* controller, int index, bool allowsEditing)
{
    using Source = platform::ImagePickerController::SourceType;
    if (!controller)
        return;
    // A direct call with no earlier sheet still gets an attachment, without a callback, so the
    // picker has a delegate.
    if (!attachment(controller))
        new PickerAttachment(controller);
    if (index == 0) {
        presentPicker(controller, Source::PhotoLibrary, allowsEditing);
    } else if (index == 1) {
        // The camera is checked for presence first, then for access. Only an explicit Denied
        // status stops it; any other status goes on to present the picker.
        if (!platform::ImagePickerController::isSourceTypeAvailable(Source::Camera)) {
            showNotice(kNoCameraMessage);
            return;
        }
        if (platform::CameraAuthorization::status() == platform::CameraAuthorization::Status::Denied) {
            showNotice(kCameraDeniedMessage);
            return;
        }
        presentPicker(controller, Source::Camera, allowsEditing);
    }
}

} // namespace BLImagePicker
