#pragma once
// An image view's or a button's picture from an address, through the
// shared image loader: the placeholder shows at once, the loaded picture
// replaces it (named by its address, so tests can tell which is shown), a
// failed load leaves the placeholder. A new request for the same view (or
// button state) cancels the one before; a view that goes gets nothing.
// Pictures are decoded off the main thread; an image view may ask for
// them at the size it shows (see ImageDecodeSize). Main thread only.
#include "platform/ImageDecoder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

#include <QImage>
#include <QString>

#include <functional>

namespace platform {

class ImageView;

using ImageLoadCompletion = std::function<void(const QImage& image, bool succeeded)>;

void setImageWithURL(ImageView* view, const QString& url, const Image& placeholder = Image(),
                     ImageLoadCompletion completion = {}, const ImageDecodeSize& size = {});
void setImageWithURL(Button* button, const QString& url, Button::State state, const Image& placeholder = Image(),
                     ImageLoadCompletion completion = {});
void setBackgroundImageWithURL(Button* button, const QString& url, Button::State state,
                               const Image& placeholder = Image(), ImageLoadCompletion completion = {});
// Stops what the view is loading (every slot of a button).
void cancelImageLoad(QWidget* view);
// The address last asked for the view's image (a button's normal image).
QString imageURL(const QWidget* view);

} // namespace platform
