#include "platform/ManualTime.h"
#include "platform/ui/ImageView.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(ImageView, KeepsTheNameOfTheImageItShows)
{
    platform::ImageView view;
    view.setImageNamed(QStringLiteral("tb_all_return_n"));
    EXPECT_EQ(view.imageName(), QStringLiteral("tb_all_return_n"));
    EXPECT_FALSE(view.image().isPlaceholder());
    EXPECT_EQ(view.sizeHint(), QSize(44, 44));
}

// Drawn in a window of pixel ratio 1, a named picture is held at its size
// in points, and shown at that size it is drawn as it is, with no scaled
// copy beside it.
TEST(Image, ANamedPictureIsHeldAtTheWindowsPixelRatio)
{
    const platform::Image image = platform::Image::named(QStringLiteral("tb_all_return_n"));
    EXPECT_EQ(image.image().size(), QSize(44, 44));
    EXPECT_EQ(image.size(), QSizeF(44, 44));
    QImage canvas(44, 44, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    image.draw(painter, QRectF(0, 0, 44, 44));
    EXPECT_EQ(image.scaleCount(), 0);
}

TEST(ImageView, MissingNameShowsAPlaceholderUnderThatName)
{
    platform::ImageView view;
    view.setImageNamed(QStringLiteral("no_such_picture"));
    EXPECT_EQ(view.imageName(), QStringLiteral("no_such_picture"));
    EXPECT_TRUE(view.image().isPlaceholder());
    EXPECT_FALSE(view.image().isNull());
    EXPECT_GT(view.sizeHint().width(), 0);
}

TEST(ImageView, FramesPlayOverTheDurationAndRepeatUntilStopped)
{
    platform::ManualTime time;
    platform::ImageView view;
    view.setImageNamed(QStringLiteral("tb_all_return_n"));
    QList<platform::Image> frames;
    for (int i = 1; i <= 3; ++i)
        frames << platform::Image::named(QStringLiteral("icon_find_live_0%1n").arg(i));
    view.setAnimationImages(frames);
    view.setAnimationDuration(0.3);
    view.startAnimating();
    EXPECT_EQ(view.shownImageName(), QStringLiteral("icon_find_live_01n"));
    time.advance(100ms);
    EXPECT_EQ(view.shownImageName(), QStringLiteral("icon_find_live_02n"));
    time.advance(200ms);
    EXPECT_EQ(view.shownImageName(), QStringLiteral("icon_find_live_01n"));
    time.advance(10s);
    EXPECT_TRUE(view.isAnimating());
    view.stopAnimating();
    EXPECT_EQ(view.shownImageName(), QStringLiteral("tb_all_return_n"));
}

TEST(ImageView, RepeatCountEndsTheAnimation)
{
    platform::ManualTime time;
    platform::ImageView view;
    view.setAnimationImages({platform::Image::named(QStringLiteral("icon_find_live_01n")),
                             platform::Image::named(QStringLiteral("icon_find_live_02n"))});
    view.setAnimationDuration(0.2);
    view.setAnimationRepeatCount(2);
    view.startAnimating();
    time.advance(300ms);
    EXPECT_TRUE(view.isAnimating());
    time.advance(100ms);
    EXPECT_FALSE(view.isAnimating());
}

namespace {

// A picture at twice the pixels of its points: red on the left, blue on
// the right.
platform::Image twoColourPicture()
{
    QImage pixels(40, 40, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::red);
    QPainter(&pixels).fillRect(20, 0, 20, 40, Qt::blue);
    pixels.setDevicePixelRatio(2);
    return platform::Image(pixels, QStringLiteral("two colours"));
}

QImage drawn(const platform::Image& image, const QSize& target, qreal deviceRatio = 1)
{
    QImage canvas((QSizeF(target) * deviceRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(deviceRatio);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    image.draw(painter, QRectF(QPointF(0, 0), QSizeF(target)));
    return canvas;
}

} // namespace

// A picture drawn smaller is scaled once for the size it is shown at and
// drawn from that copy until the size changes; at its own pixel size it
// is drawn as it is. The copies of an image share the scaled one.
TEST(Image, ScaledOnceForTheSizeItIsShownAt)
{
    const platform::Image image = twoColourPicture();
    const platform::Image copy = image;
    const QImage first = drawn(image, QSize(10, 10));
    EXPECT_EQ(image.scaleCount(), 1);
    EXPECT_EQ(drawn(copy, QSize(10, 10)), first);
    EXPECT_EQ(image.scaleCount(), 1);
    EXPECT_EQ(first.pixelColor(1, 5), QColor(Qt::red));
    EXPECT_EQ(first.pixelColor(8, 5), QColor(Qt::blue));

    const QImage larger = drawn(image, QSize(16, 16));
    EXPECT_EQ(image.scaleCount(), 2);
    EXPECT_EQ(larger.pixelColor(14, 8), QColor(Qt::blue));

    drawn(image, QSize(20, 20), 2); // 40 by 40 pixels: its own
    drawn(image, QSize(40, 40));
    EXPECT_EQ(image.scaleCount(), 2);
}

TEST(Image, CapInsetsKeepTheEdgesAtTheirSizeAndTheMiddleStretches)
{
    QImage square(20, 20, QImage::Format_ARGB32);
    square.fill(Qt::white);
    QPainter(&square).fillRect(QRect(0, 15, 5, 5), Qt::black); // a 5-point corner
    const platform::Image resizable = platform::Image(square).resizableImageWithCapInsets({0, 5, 5, 0});
    EXPECT_EQ(resizable.capInsets(), QMarginsF(5, 0, 0, 5));
    EXPECT_EQ(platform::Image(square).resizableImageWithCapInsets({0, 30, 5, 30}).capInsets(), QMarginsF(20, 0, 0, 5))
        << "caps never reach past the picture";
    QImage drawn(200, 60, QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    resizable.draw(painter, QRectF(0, 0, 200, 60));
    painter.end();
    EXPECT_EQ(drawn.pixelColor(2, 57), QColor(Qt::black)) << "the corner keeps its 5 points";
    EXPECT_EQ(drawn.pixelColor(6, 57), QColor(Qt::white));
    EXPECT_EQ(drawn.pixelColor(2, 53), QColor(Qt::white));
}
