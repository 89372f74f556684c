#pragma once
// The system image picker, as far as a desktop has one: the photo album is
// a file dialog over image files; this machine has no camera, so the
// camera source reports itself unavailable. The camera's authorisation
// status is kept here too. Tests inject the picked image through
// setChooser() and may pretend a camera exists.
//
// Present the picker; once it has appeared it asks the chooser and tells
// the delegate the picked image (and, with editing allowed, a square crop
// of it as the edited image) or that the user cancelled. The delegate
// dismisses it. Main thread only.
#include "platform/WeakDelegate.h"
#include "platform/ui/ViewController.h"

#include <QImage>
#include <QStringList>

#include <functional>
#include <optional>

namespace platform {

class ImagePickerController;

struct ImagePickerInfo {
    static constexpr const char* kMediaTypeImage = "public.image";
    QString mediaType;
    QImage originalImage;
    QImage editedImage; // null unless editing is allowed
};

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController* picker,
                                                                    const ImagePickerInfo& info) {}
    virtual void imagePickerControllerDidCancel(ImagePickerController* picker) {}
};

class CameraAuthorization {
public:
    enum class Status { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };
    static Status status();
    static void setStatus(Status status);
};

class ImagePickerController : public ViewController {
    Q_OBJECT
public:
    enum class SourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };
    // The picked image, or none for a cancel.
    using Chooser = std::function<std::optional<QImage>(SourceType source)>;

    ImagePickerController();
    ~ImagePickerController() override;

    static bool isSourceTypeAvailable(SourceType source);
    // For tests: whether the device pretends to have a camera.
    static void setCameraAvailable(bool available);
    static void setChooser(Chooser chooser);
    static void resetChooser();
    // The image the album's file dialog picks (the default chooser).
    static std::optional<QImage> chooseFromFileDialog(QWidget* parent);

    SourceType sourceType() const { return m_sourceType; }
    void setSourceType(SourceType source) { m_sourceType = source; }
    QStringList mediaTypes() const { return m_mediaTypes; }
    void setMediaTypes(const QStringList& types) { m_mediaTypes = types; }
    bool allowsEditing() const { return m_allowsEditing; }
    void setAllowsEditing(bool allows) { m_allowsEditing = allows; }
    ImagePickerControllerDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(ImagePickerControllerDelegate* delegate) { m_delegate.reset(delegate); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Square crop around the centre: what the editor hands back.
    static QImage editedImageFrom(const QImage& image);

private:
    void choose();

    SourceType m_sourceType = SourceType::PhotoLibrary;
    QStringList m_mediaTypes{QString::fromLatin1(ImagePickerInfo::kMediaTypeImage)};
    bool m_allowsEditing = false;
    WeakDelegate<ImagePickerControllerDelegate> m_delegate;
    bool m_asked = false;
};

} // namespace platform
