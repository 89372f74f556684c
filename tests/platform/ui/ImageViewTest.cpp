#include "platform/ManualTime.h"
#include "platform/ui/ImageView.h"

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
