/*
 * Image picker controller that, after its view first appears, asks for one image and reports it to
 * a weakly held delegate. The image comes from a process-wide chooser function when one is set;
 * otherwise a file dialog is used for every source except the camera. Camera availability and
 * authorisation are plain static values changed only by their setters. With editing allowed, the
 * delegate also gets a centred square crop.
 */
#include "platform/ui/ImagePickerController.h"

#include "platform/Dispatch.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <QFileDialog>
#include <QImageReader>
#include <QStandardPaths>

namespace platform {

namespace {

// Starts NotDetermined; only setStatus changes it.
CameraAuthorization::Status s_cameraStatus = CameraAuthorization::Status::NotDetermined;
// False by default, so isSourceTypeAvailable reports the camera unavailable until
// setCameraAvailable(true).
bool s_cameraAvailable = false;

// Function-local static: one chooser shared by all pickers; an empty function means the file
// dialog is used.
ImagePickerController::Chooser& chooserSlot()
{
    static ImagePickerController::Chooser chooser;
    return chooser;
}

} // namespace

CameraAuthorization::Status CameraAuthorization::status()
{
    return s_cameraStatus;
}

void CameraAuthorization::setStatus(Status status)
{
    s_cameraStatus = status;
}

ImagePickerController::ImagePickerController() = default;
ImagePickerController::~ImagePickerController() = default;

bool ImagePickerController::isSourceTypeAvailable(SourceType source)
{
    // Every source other than the camera is always reported available.
    return source != SourceType::Camera || s_cameraAvailable;
}

void ImagePickerController::setCameraAvailable(bool available)
{
    s_cameraAvailable = available;
}

void ImagePickerController::setChooser(Chooser chooser)
{
    chooserSlot() = std::move(chooser);
}

void ImagePickerController::resetChooser()
{
    chooserSlot() = nullptr;
}

std::optional<QImage> ImagePickerController::chooseFromFileDialog(QWidget* parent)
{
    // One pattern per format Qt's image reader supports, such as "*.png", joined by spaces into
    // the dialog filter.
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("照片"), folder,
                                                      QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' '))));
    // An empty path means the dialog was dismissed, which reaches the delegate as a cancel.
    if (path.isEmpty())
        return std::nullopt;
    QImageReader reader(path);
    // Applies the orientation stored in the file, so the picture comes out upright.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    // A file that cannot be decoded also counts as a cancel.
    if (image.isNull())
        return std::nullopt;
    return image;
}

QImage ImagePickerController::editedImageFrom(const QImage& image)
{
    if (image.isNull())
        return image;
    // Example: 400×300 gives side 300 and a crop at (50, 0), 300×300.
    const int side = std::min(image.width(), image.height());
    return image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
}

void ImagePickerController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setBackgroundColor(view(), Qt::black);
}

void ImagePickerController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // Only the first appearance runs the chooser.
    if (m_asked)
        return;
    m_asked = true;
    // After the appearance has finished: the chooser may run a dialog.
    QPointer<ImagePickerController> self(this);
    // Deferred to the main loop so the chooser's dialog opens after the appearance has finished.
    dispatch::mainAsync([self] {
        if (self)
            self->choose();
    });
}

void ImagePickerController::choose()
{
    std::optional<QImage> picked;
    // An injected chooser takes precedence for every source, the camera included.
    if (Chooser& chooser = chooserSlot()) {
        picked = chooser(m_sourceType);
    } else if (m_sourceType != SourceType::Camera) {
        picked = chooseFromFileDialog(view()->window());
    }
    ImagePickerControllerDelegate* d = m_delegate.get();
    // With no delegate the picked image is dropped.
    if (!d)
        return;
    if (!picked || picked->isNull()) {
        d->imagePickerControllerDidCancel(this);
        return;
    }
    ImagePickerInfo info;
    info.mediaType = QString::fromLatin1(ImagePickerInfo::kMediaTypeImage);
    info.originalImage = *picked;
    // Without editing, editedImage stays a null image.
    if (m_allowsEditing)
        info.editedImage = editedImageFrom(*picked);
    d->imagePickerControllerDidFinishPickingMediaWithInfo(this, info);
}

} // namespace platform
