/*
 * An image view that loads one picture by web address and lays itself out from the picture's size.
 * setImageWithUrlString refuses anything but http or https; otherwise it starts a load that keeps
 * the current image as placeholder. A success goes through resetImage, which takes frame and
 * content mode from fitPicture and scales down past any set maximum. A failure or refusal goes
 * through loadFailed.
 */
#include "BLUI/Live/BLLiveShowPictureView.h"

#include "BLUI/Common/BLScreenSize.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/View.h"

#include <QPointer>
#include <QUrl>

#include <spdlog/spdlog.h>

namespace {

bool isWebAddress(const QString& text)
{
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    // The scheme is compared in lower case, and an address without a host is refused.
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

BLLiveShowPictureView::BLLiveShowPictureView(QWidget* parent) : platform::ImageView(parent)
{
    setObjectName(QStringLiteral("pictureView"));
    setContentMode(ContentMode::ScaleAspectFit);
}

BLLiveShowPictureView::Fit BLLiveShowPictureView::fitPicture(const QSizeF& picture, const QSizeF& screen)
{
    const double W = screen.width();
    const double H = screen.height();
    const double w = picture.width();
    const double h = picture.height();
    // Take a 600×300 picture on a 320×568 screen that is not of kind H480. Then d = 160, k = 3 and
    // y = (568 − 20 − 160) / 3 + 20 ≈ 149.3, with ScaleToFill since 600 < 640. Square, portrait or
    // zero-width pictures take the whole screen.
    if (w > h && w > 0) {
        // A picture narrower than two screens fills its own-shaped frame.
        const ContentMode mode = w < 2 * W ? ContentMode::ScaleToFill : ContentMode::ScaleAspectFit;
        const double d = W * h / w;
        const double k = BLScreenSize::kindOf(H) == BLScreenSize::Kind::H480 ? kSmallScreenDivisor : kDivisor;
        return {QRectF(0, (H - kStatusBarHeight - d) / k + kStatusBarHeight, W, d), mode};
    }
    return {QRectF(0, 0, W, H), ContentMode::ScaleAspectFit};
}

void BLLiveShowPictureView::setImageWithUrlString(const QString& urlString)
{
    if (!isWebAddress(urlString)) {
        spdlog::warn("【直播间】a picture address that is not http or https was not loaded");
        platform::cancelImageLoad(this);
        return loadFailed();
    }
    // The view may be destroyed before the load ends; the QPointer then turns the callback into a
    // no-op.
    QPointer<BLLiveShowPictureView> self(this);
    platform::setImageWithURL(
        this, urlString, image(),
        [self, urlString](const QImage& loaded, bool succeeded) {
            if (!self)
                return;
            if (succeeded)
                self->resetImage(platform::Image(loaded, urlString));
            else
                self->loadFailed();
        },
        {decodePixelSize(), Qt::KeepAspectRatio});
}

void BLLiveShowPictureView::loadFailed()
{
    if (m_keepsPictureOnFailure) {
        // The loader showed the placeholder, the picture that was on show.
        return;
    }
    // A null image has an empty size, which fitPicture maps to the full-screen frame.
    resetImage(platform::Image());
}

QSize BLLiveShowPictureView::decodePixelSize() const
{
    if (m_maxPixelSize.isValid())
        return m_maxPixelSize;
    // For example, 375×667 points at scale 2 gives 750×1334 pixels.
    return (platform::mainScreenBounds().size() * platform::mainScreenScale()).toSize();
}

void BLLiveShowPictureView::resetImage(const platform::Image& image)
{
    const Fit fit = fitPicture(image.size(), platform::mainScreenBounds().size());
    setContentMode(fit.contentMode);
    platform::setFrame(this, fit.frame);
    const QSize pixels = image.image().size();
    // With a maximum of 750×1334, a 3000×2000 picture is scaled to 750×500.
    if (m_maxPixelSize.isValid() && (pixels.width() > m_maxPixelSize.width() || pixels.height() > m_maxPixelSize.height())) {
        // Same shape and name, fewer pixels: the fit above stays right.
        const QImage scaled = image.image().scaled(m_maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return setImage(platform::Image(scaled, image.name()));
    }
    setImage(image);
}
