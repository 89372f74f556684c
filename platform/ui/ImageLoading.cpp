/*
 * Loads a picture from an address into an image view or into one state of a button through the
 * shared ImageManager. It keeps one ImageLoadOperation per view and slot, stored as a child of the
 * view and found again by its object name. load finds or creates that child, cancels the child's
 * earlier download, shows the placeholder, records the address and starts a new load. The callback
 * applies the result only while the operation still exists and still wants that address.
 * cancelImageLoad and imageURL read the same children.
 */
#include "platform/ui/ImageLoading.h"

#include "platform/ImageManager.h"
#include "platform/ui/ImageView.h"

#include <QPointer>

namespace platform {

namespace {

// One running load per view and slot, owned by the view: it goes (and
// cancels its download) with the view.
class ImageLoadOperation : public QObject {
public:
    // Parented to the view, so it is destroyed with it; the object name carries the slot so that
    // findOperation can find this operation again.
    ImageLoadOperation(QWidget* view, QString slot)
        : QObject(view)
    {
        setObjectName(QStringLiteral("_bl_imageLoad_") + slot);
    }
    // Destroying the operation cancels whatever download its token still names.
    ~ImageLoadOperation() override { ImageManager::shared().cancel(token); }
    // Token of the running load; set back to 0 once it completes or is cancelled here.
    ImageManager::Token token = 0;
    // The address last asked for: the load callback compares against it to drop stale results, and
    // imageURL returns it.
    QString url;
};

// Linear scan of the view's children by object name; gives null when no child has the name, or
// when the child with that name is not an ImageLoadOperation.
ImageLoadOperation* findOperation(const QWidget* view, const QString& slot)
{
    const QString name = QStringLiteral("_bl_imageLoad_") + slot;
    for (QObject* child : view->children()) {
        if (child->objectName() == name)
            return dynamic_cast<ImageLoadOperation*>(child);
    }
    return nullptr;
}

// Reuses the slot's operation, so repeated requests for one slot never pile up children.
ImageLoadOperation* operation(QWidget* view, const QString& slot)
{
    auto* op = findOperation(view, slot);
    if (!op)
        op = new ImageLoadOperation(view, slot);
    return op;
}

void load(QWidget* view, const QString& slot, const QString& url, const std::function<void(const Image&)>& apply,
          const Image& placeholder, ImageLoadCompletion completion, const ImageDecodeSize& size = {})
{
    if (!view)
        return;
    ImageLoadOperation* op = operation(view, slot);
    // The previous request for this slot is cancelled before its token is replaced.
    ImageManager::shared().cancel(op->token);
    op->token = 0;
    // The address is recorded before the new load starts, so a late callback from an older address
    // fails the url check.
    op->url = url;
    // The placeholder shows at once; a default (null) placeholder clears the previous picture.
    apply(placeholder);
    // The callback holds only a guarded pointer, so it can tell whether the view, and with it the
    // operation, has gone.
    QPointer<ImageLoadOperation> weak(op);
    const QUrl address(url);
    op->token = ImageManager::shared().loadImage(
        address, size, [weak, url, apply, completion](const QImage& image, const QByteArray&, const QString&,
                                                ImageManager::CacheType, bool) {
            // The view may be gone, or may want another address by now.
            if (!weak || weak->url != url)
                return;
            // Cleared so a later cancel or destructor does not pass a finished token.
            weak->token = 0;
            // A failed load leaves the placeholder in place, but completion still runs, with
            // false.
            if (!image.isNull())
                apply(Image(image, url));
            if (completion)
                completion(image, !image.isNull());
        });
}

// Kind followed by the state's number, for example "background" with a state whose value is 2
// gives "background2", so image and background are separate slots for each state.
QString slotName(const char* kind, Button::State state)
{
    return QString::fromLatin1(kind) + QString::number(int(state));
}

// The setter picks which Button picture (image or background) the loaded result goes into.
void loadIntoButton(Button* button, const char* kind, void (Button::*setter)(const Image&, Button::State),
                    const QString& url, Button::State state, const Image& placeholder, ImageLoadCompletion completion)
{
    QPointer<Button> weak(button);
    load(button, slotName(kind, state), url,
         [weak, state, setter](const Image& image) {
             // The button may be gone by the time the picture arrives; the guard skips the call
             // then.
             if (weak)
                 (weak.data()->*setter)(image, state);
         },
         placeholder, std::move(completion));
}

} // namespace

// An image view has one slot, named "image".
void setImageWithURL(ImageView* view, const QString& url, const Image& placeholder, ImageLoadCompletion completion,
                     const ImageDecodeSize& size)
{
    QPointer<ImageView> weak(view);
    load(view, QStringLiteral("image"), url,
         [weak](const Image& image) {
             if (weak)
                 weak->setImage(image);
         },
         placeholder, std::move(completion), size);
}

void setImageWithURL(Button* button, const QString& url, Button::State state, const Image& placeholder,
                     ImageLoadCompletion completion)
{
    loadIntoButton(button, "image", &Button::setImage, url, state, placeholder, std::move(completion));
}

void setBackgroundImageWithURL(Button* button, const QString& url, Button::State state, const Image& placeholder,
                               ImageLoadCompletion completion)
{
    loadIntoButton(button, "background", &Button::setBackgroundImage, url, state, placeholder, std::move(completion));
}

// Operations are kept but emptied: the token is cancelled and zeroed and the url cleared, so
// imageURL then returns an empty string.
void cancelImageLoad(QWidget* view)
{
    if (!view)
        return;
    for (QObject* child : view->children()) {
        auto* op = dynamic_cast<ImageLoadOperation*>(child);
        if (!op)
            continue;
        ImageManager::shared().cancel(op->token);
        op->token = 0;
        op->url.clear();
    }
}

QString imageURL(const QWidget* view)
{
    if (!view)
        return {};
    // For a button the reported address is the one of its Normal-state image slot; any other
    // widget uses the plain "image" slot.
    const QString slot = qobject_cast<const Button*>(view) ? slotName("image", Button::Normal) : QStringLiteral("image");
    auto* op = findOperation(view, slot);
    return op ? op->url : QString();
}

} // namespace platform
