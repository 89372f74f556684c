/*
 * Tests Button. It covers per-state titles, colours and images with fallback to the normal state,
 * and the dimmed disabled look. It also covers where the image and title are placed under edge
 * insets. Hit testing of an enlarged touch area is checked both through hitTest and through a
 * window receiving a real mouse click. The state is derived from the widget's selected, down and
 * enabled flags.
 */
#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using platform::Button;

TEST(Button, StateWithoutItsOwnValueShowsTheNormalOne)
{
    Button button;
    button.setTitle(QStringLiteral("关注"));
    button.setTitle(QStringLiteral("已关注"), Button::Selected);
    button.setTitleColor(Qt::red, Button::Highlighted);
    // Not selected or down, the button shows its normal title.
    EXPECT_EQ(button.currentTitle(), QStringLiteral("关注"));
    button.setSelected(true);
    EXPECT_EQ(button.state(), Button::Selected);
    EXPECT_EQ(button.currentTitle(), QStringLiteral("已关注"));
    // Selected has no colour of its own, so the normal title colour shows, which is white here
    // because none was set.
    EXPECT_EQ(button.currentTitleColor(), QColor(Qt::white));
    button.setSelected(false);
    button.setDown(true);
    EXPECT_EQ(button.state(), Button::Highlighted);
    // setDown gives the highlighted state, which uses its own red colour while its title falls
    // back to the normal one.
    EXPECT_EQ(button.currentTitleColor(), QColor(Qt::red));
    EXPECT_EQ(button.currentTitle(), QStringLiteral("关注"));
    button.setEnabled(false);
    EXPECT_EQ(button.state(), Button::Disabled);
}

// A disabled button shows it: dimmed when it has no disabled look of its
// own, its own look when it has one; enabled again, it looks as before.
TEST(Button, ADisabledButtonShowsThePlatformsDisabledLookUnlessItHasItsOwn)
{
    const auto drawn = [](Button& button) {
        button.resize(80, 30);
        return button.grab().toImage();
    };
    Button plain;
    plain.setTitle(QStringLiteral("关注"));
    plain.setBackgroundColor(Qt::red);
    const QImage usual = drawn(plain);
    plain.setEnabled(false);
    EXPECT_TRUE(plain.showsDisabledLook());
    // With no disabled value of its own, the content is drawn at kDisabledAlpha, so the grab
    // differs; enabling again must restore the identical image.
    EXPECT_DOUBLE_EQ(plain.contentAlpha(), Button::kDisabledAlpha);
    EXPECT_NE(drawn(plain), usual);
    plain.setEnabled(true);
    EXPECT_FALSE(plain.showsDisabledLook());
    EXPECT_EQ(drawn(plain), usual);

    Button own;
    own.setTitle(QStringLiteral("关注"));
    own.setBackgroundColor(Qt::red);
    own.setTitleColor(Qt::gray, Button::Disabled);
    own.setEnabled(false);
    // A disabled-state title colour counts as its own look, so no dimming is applied.
    EXPECT_FALSE(own.showsDisabledLook());
    EXPECT_DOUBLE_EQ(own.contentAlpha(), 1.0);
}

TEST(Button, RemovingAStateValueFallsBackToNormal)
{
    Button button;
    button.setTitle(QStringLiteral("a"));
    button.setTitle(QStringLiteral("b"), Button::Highlighted);
    // A null QString removes the state's title, whereas an empty non-null string is stored as a
    // value of its own.
    button.setTitle(QString(), Button::Highlighted);
    EXPECT_FALSE(button.title(Button::Highlighted).has_value());
    button.setTitle(QStringLiteral(""), Button::Selected);
    EXPECT_EQ(button.title(Button::Selected), QStringLiteral(""));
}

TEST(Button, NamedImagesKeepTheirNames)
{
    Button button;
    button.setImage(platform::Image::named(QStringLiteral("tb_all_return_n")));
    button.setImage(platform::Image::named(QStringLiteral("tb_all_return_p")), Button::Highlighted);
    EXPECT_EQ(button.imageName(Button::Normal), QStringLiteral("tb_all_return_n"));
    EXPECT_FALSE(button.currentImage().isPlaceholder());
    button.setDown(true);
    EXPECT_EQ(button.currentImage().name(), QStringLiteral("tb_all_return_p"));
}

TEST(Button, ImageAndTitleAreCentredAndMovedByHalfTheirInsets)
{
    Button button;
    button.resize(200, 60);
    button.setImage(platform::Image(QImage(20, 20, QImage::Format_ARGB32)));
    button.setTitle(QStringLiteral("标题"));
    const QSizeF title = button.titleContentSize();
    // The image and title sit side by side and the pair is centred. The left margin is (200 − 20 −
    // title width) / 2, and the title starts right after the 20-wide image.
    const double left = (200 - 20 - title.width()) / 2;
    EXPECT_DOUBLE_EQ(button.imageRect().x(), left);
    EXPECT_DOUBLE_EQ(button.titleRect().x(), left + 20);
    // Each moves by half the difference of its left and right insets: (−4 − 4) / 2 moves the image
    // 4 left, and (4 − (−4)) / 2 moves the title 4 right.
    button.setImageEdgeInsets({0, -4, 0, 4});
    button.setTitleEdgeInsets({0, 4, 0, -4});
    EXPECT_DOUBLE_EQ(button.imageRect().x(), left - 4);
    EXPECT_DOUBLE_EQ(button.titleRect().x(), left + 24);
    // Vertically the 20-high image is centred in 60: (60 − 20) / 2 = 20.
    EXPECT_DOUBLE_EQ(button.imageRect().y(), 20);
}

// One hit-test scenario: a point in root coordinates, whether the button is hidden or enabled, and
// whether the hit should land on the button.
struct HitCase {
    const char* name;
    QPointF point;
    bool hidden;
    bool enabled;
    bool expectButton;
};

class EnlargedHit : public ::testing::TestWithParam<HitCase> {};

TEST_P(EnlargedHit, ControlAnswersInsideItsEnlargedArea)
{
    const HitCase& c = GetParam();
    platform::View root;
    root.setGeometry(0, 0, 200, 200);
    auto* button = new Button;
    platform::addSubview(&root, button);
    button->setGeometry(100, 100, 20, 20);
    // Enlarging by 10 on each side makes the 100 to 120 button answer from 90 to 130 on both axes.
    button->setEnlargedEdges({10, 10, 10, 10});
    button->setVisible(!c.hidden);
    button->setEnabled(c.enabled);
    root.show();
    QWidget* hit = platform::hitTest(&root, c.point);
    EXPECT_EQ(hit == button, c.expectButton) << c.name;
}

// The two disabled cases show a disabled button still answers inside its frame but not in the
// enlarged margin.
INSTANTIATE_TEST_SUITE_P(
    Control, EnlargedHit,
    ::testing::Values(HitCase{"inside", {110, 110}, false, true, true},
                      HitCase{"8 left of the edge", {92, 110}, false, true, true},
                      HitCase{"12 left of the edge", {88, 110}, false, true, false},
                      HitCase{"8 below", {110, 128}, false, true, true},
                      HitCase{"hidden", {92, 110}, true, true, false},
                      HitCase{"disabled, outside", {92, 110}, false, false, false},
                      HitCase{"disabled, inside", {110, 110}, false, false, true}),
    [](const auto& info) {
        // gtest parameter names allow only letters, digits and underscores, so every other
        // character becomes '_'.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(Button, WindowRoutesATouchInTheEnlargedAreaToTheButton)
{
    platform::Window window;
    window.makeKeyAndVisible();
    auto* button = new Button;
    platform::addSubview(window.contentView(), button);
    button->setGeometry(100, 100, 20, 20);
    button->setEnlargedEdges({10, 10, 10, 10});
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    // x 92 lies 8 left of the button, inside its enlarged area, and the window must route that
    // click to the button; x 80 lies outside and leaves the count at 1.
    QTest::mouseClick(window.contentView(), Qt::LeftButton, {}, QPoint(92, 110));
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseClick(window.contentView(), Qt::LeftButton, {}, QPoint(80, 110));
    EXPECT_EQ(clicked.count(), 1);
}
