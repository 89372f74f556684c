#pragma once
// A view that shows an image, or plays a sequence of frames. It keeps the
// name of the picture it shows (imageName(), shownImageName()) so that
// tests can check it. Like the platform's image view it lets touches
// through by default. Frames advance on a platform Timer, so a ManualTime
// drives them in tests.
#include "platform/ui/Image.h"

#include <QList>
#include <QWidget>

#include <memory>

namespace platform {

class Timer;

class ImageView : public QWidget {
    Q_OBJECT
public:
    enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center };

    explicit ImageView(QWidget* parent = nullptr);
    explicit ImageView(const Image& image, QWidget* parent = nullptr);
    ~ImageView() override;

    const Image& image() const { return m_image; }
    void setImage(const Image& image);
    // Shortcut for setImage(Image::named(name)).
    void setImageNamed(const QString& name);
    QString imageName() const { return m_image.name(); }

    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);

    // The picture is clipped to the bounds with corners of this radius,
    // drawn with smooth edges (half the side: a round picture).
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

    // Frame animation: the frames play over `duration` seconds (0: 1/30 s
    // a frame), `repeatCount` times (0: until stopped). While it plays, the
    // frames are shown instead of the image.
    const QList<Image>& animationImages() const { return m_animationImages; }
    void setAnimationImages(const QList<Image>& images);
    double animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(double seconds);
    int animationRepeatCount() const { return m_repeatCount; }
    void setAnimationRepeatCount(int count);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;
    int currentFrameIndex() const { return m_frame; }

    // The picture on screen now: the current frame while animating, else
    // the image.
    const Image& shownImage() const;
    QString shownImageName() const { return shownImage().name(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void advanceFrame();

    Image m_image;
    ContentMode m_contentMode = ContentMode::ScaleToFill;
    double m_cornerRadius = 0;
    QList<Image> m_animationImages;
    double m_animationDuration = 0;
    int m_repeatCount = 0;
    int m_frame = 0;
    int m_passes = 0;
    std::unique_ptr<Timer> m_timer;
};

} // namespace platform
