#pragma once
// The picture a host is showing, as listeners and the playback see it: a
// landscape picture spans the screen's width in the upper part of the
// screen, a third of the free height below the status bar (a 2.6th on
// 480-point screens); any other picture fills the screen, letterboxed.
//
//     auto* picture = new BLLiveShowPictureView;
//     picture->setImageWithUrlString(address);   // http or https only
//
// A failed or refused load takes the full-screen frame and shows nothing,
// as the live room wants; a replay asks to keep the picture on show instead.
#include "platform/ui/ImageView.h"

#include <QRectF>
#include <QSizeF>

class BLLiveShowPictureView : public platform::ImageView {
    Q_OBJECT
public:
    struct Fit {
        QRectF frame;
        ContentMode contentMode = ContentMode::ScaleAspectFit;
    };

    static constexpr double kStatusBarHeight = 20;
    static constexpr double kDivisor = 3.0;
    static constexpr double kSmallScreenDivisor = 2.6;

    explicit BLLiveShowPictureView(QWidget* parent = nullptr);

    // Where a picture of this size goes on a screen of that size.
    static Fit fitPicture(const QSizeF& picture, const QSizeF& screen);

    // Loads the picture, keeping the current one as placeholder meanwhile.
    void setImageWithUrlString(const QString& urlString);
    // Whether a failed or refused load leaves the picture on show (off by
    // default: the view is cleared).
    void setKeepsPictureOnFailure(bool keeps) { m_keepsPictureOnFailure = keeps; }
    bool keepsPictureOnFailure() const { return m_keepsPictureOnFailure; }
    // Fits the view to the picture and shows it.
    void resetImage(const platform::Image& image);

    // When set, a picture larger than this (in pixels) is kept scaled down
    // to it, shape kept: a pager of many large pictures then holds
    // screen-sized ones. Unset by default.
    void setMaxPixelSize(const QSize& size) { m_maxPixelSize = size; }
    // The most pixels a loaded picture is decoded at: the maximum above,
    // else the screen's, since no picture is shown larger than the screen.
    QSize decodePixelSize() const;

private:
    void loadFailed();

    QSize m_maxPixelSize;
    bool m_keepsPictureOnFailure = false;
};
