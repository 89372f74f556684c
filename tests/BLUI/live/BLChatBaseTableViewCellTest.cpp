// The chat message base cell: the views it builds, its edit mark, and the
// hooks that do nothing until a derived cell overrides them.
#include "BLUI/Live/BLChatBaseTableViewCell.h"
#include "BLUI/Live/BLLiveCornerMask.h"

#include "support/WindowHarness.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Builds a message with the fixed id 5 and the given text. TheBaseHooksDoNothing checks both the
// id and the content after resetChat, so both fields matter.
BLChatMessage messageSaying(const QString& content)
{
    BLChatMessage message;
    message._id = 5;
    message.content = content;
    return message;
}

// Counts what reaches the edit mark's hook.
class CountingChatCell : public BLChatBaseTableViewCell {
public:
    using BLChatBaseTableViewCell::BLChatBaseTableViewCell;
    // Counts each call and then forwards to the base hook. A test can then see whether a tap on
    // the edit mark arrived, while the cell keeps its base behaviour.
    bool clickOnSelfView(platform::GestureRecognizer* gesture) override
    {
        ++clicks;
        return BLChatBaseTableViewCell::clickOnSelfView(gesture);
    }
    int clicks = 0;
};

// Creates a cell with the default style, the identifier "chat" and a message reading "你好". It has
// no parent until a test adds it to the harness's content view. The listener defaults to null.
CountingChatCell* makeCell(QObject* listener = nullptr)
{
    return new CountingChatCell(platform::TableViewCell::Style::Default, QStringLiteral("chat"),
                            messageSaying(QStringLiteral("你好")), listener);
}

} // namespace

TEST(BLChatBaseTableViewCell, BuildsItsViewsAsDrawnWithEveryFlagOff)
{
    bltest::WindowHarness h;
    auto* cell = makeCell();
    // The height is read before the cell goes into a window, so the assertion pins the edit mark's
    // frame as the constructor set it: at the origin, 35 wide, as tall as the cell.
    const double createdHeight = cell->height();
    ASSERT_EQ(platform::frame(cell->editImageView()), QRectF(0, 0, 35, createdHeight));
    platform::addSubview(h.contentView(), cell);
    EXPECT_EQ(cell->backgroundColor(), QColor(Qt::transparent));
    EXPECT_EQ(cell->selectionStyle(), platform::TableViewCell::SelectionStyle::None);
    EXPECT_TRUE(platform::isUserInteractionEnabled(cell));
    EXPECT_FALSE(cell->canEdit());
    EXPECT_FALSE(cell->isSelected());
    EXPECT_FALSE(cell->isEditing());
    EXPECT_EQ(cell->chat().content, QStringLiteral("你好"));
    // The base cell makes none of these: the activity view, the failed button and all three
    // gesture recognizers stay null.
    EXPECT_EQ(cell->activityView(), nullptr);
    EXPECT_EQ(cell->failedButton(), nullptr);
    EXPECT_EQ(cell->tapGesture(), nullptr);
    EXPECT_EQ(cell->longGesture(), nullptr);
    EXPECT_EQ(cell->doubleTapGesture(), nullptr);

    // The avatar, nickname and background image go into contentView. The date badge, date label
    // and edit mark below are children of the cell itself.
    auto* avatar = cell->headImage();
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->parentWidget(), cell->contentView());
    EXPECT_EQ(BLLiveCornerMask::radius(avatar), 8);
    EXPECT_TRUE(platform::isUserInteractionEnabled(avatar));

    auto* nickName = cell->nickNameLable();
    ASSERT_NE(nickName, nullptr);
    EXPECT_EQ(nickName->parentWidget(), cell->contentView());
    EXPECT_EQ(nickName->textColor(), QColor(126, 126, 126));
    EXPECT_EQ(nickName->font().pixelSize(), 12);
    // The alignment is masked to its horizontal bits, so a vertical flag in the label's alignment
    // cannot fail the comparison.
    EXPECT_EQ(nickName->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(nickName->backgroundColor().alpha(), 0);
    ASSERT_NE(cell->backgroundImage(), nullptr);
    EXPECT_EQ(cell->backgroundImage()->parentWidget(), cell->contentView());

    auto* badge = cell->dateImageView();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->parentWidget(), cell);
    // The badge and the date label both start with zero width and a height of 20. The label sits
    // 10 points lower than the badge.
    EXPECT_EQ(platform::frame(badge), QRectF(0, 0, 0, 20));
    EXPECT_EQ(badge->image().name(), QStringLiteral("IM提示底.png"));
    // A placeholder here would mean the lookup by the full name, extension included, found no
    // picture.
    EXPECT_FALSE(badge->image().isPlaceholder()) << "the badge's picture is found by its full name";
    const QSizeF badgeSize = badge->image().size();
    // The cap insets are half the picture's size, truncated to int. For the 20 by 20 badge this
    // gives 10 on the left and 10 on the top.
    EXPECT_EQ(badge->image().capInsets().left(), int(badgeSize.width() / 2));
    EXPECT_EQ(badge->image().capInsets().top(), int(badgeSize.height() / 2));

    auto* date = cell->dateLabel();
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->parentWidget(), cell);
    EXPECT_EQ(platform::frame(date), QRectF(0, 10, 0, 20));
    EXPECT_EQ(date->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(date->textColor(), QColor(Qt::white));
    EXPECT_EQ(date->font().pixelSize(), 12);

    auto* mark = cell->editImageView();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->parentWidget(), cell);
    // This is checked again once the cell is in the window. No frame was set, so the mark still
    // spans the cell's height.
    EXPECT_EQ(platform::frame(mark), QRectF(0, 0, 35, cell->height()));
    EXPECT_TRUE(mark->isHidden());
    EXPECT_EQ(mark->contentMode(), platform::ImageView::ContentMode::Center);
    EXPECT_TRUE(platform::isUserInteractionEnabled(mark));
}

TEST(BLChatBaseTableViewCell, TheBadgeKeepsItsCornersWhenStretched)
{
    const platform::Image badge = platform::Image::named(QStringLiteral("IM提示底.png"));
    // The source is converted to the same premultiplied format as the target, so pixel values
    // compare directly.
    const QImage source = badge.image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The pixel positions and the 10-point caps below assume a 20 by 20 picture.
    ASSERT_EQ(source.size(), QSize(20, 20));
    const platform::Image stretched = badge.stretchableImage(10, 10);
    // The target is five times as wide and equally high, so only horizontal stretching is
    // exercised.
    QImage drawn(100, 20, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        stretched.draw(painter, QRectF(0, 0, 100, 20));
    }
    for (int y = 0; y < 20; ++y) {
        // The right cap maps drawn columns 90 to 99 onto source columns 10 to 19. For example, x =
        // 9 compares drawn column 90 with source column 10.
        for (int x : {0, 1, 3, 6, 9}) {
            EXPECT_EQ(drawn.pixel(x, y), source.pixel(x, y)) << "left cap " << x << "," << y;
            EXPECT_EQ(drawn.pixel(99 - x, y), source.pixel(19 - x, y)) << "right cap " << x << "," << y;
        }
        // The stretched middle repeats source column 10, the first column past the left cap.
        EXPECT_EQ(drawn.pixel(50, y), source.pixel(10, y)) << "middle " << y;
    }
}

TEST(BLChatBaseTableViewCell, TheEditMarkTapReachesTheHookOnceShownAndTheListenerIsNotKept)
{
    bltest::WindowHarness h;
    auto listener = std::make_unique<QObject>();
    auto* cell = makeCell(listener.get());
    // The cell neither reparents the listener nor adds children to it, so deleting the listener
    // takes nothing out of the cell's tree.
    EXPECT_EQ(listener->parent(), nullptr);
    EXPECT_TRUE(listener->children().isEmpty());
    listener.reset(); // the cell never looks at it again
    platform::addSubview(h.contentView(), cell);
    // The cell is placed 60 high at y 100. After settling, the edit mark follows the new height.
    platform::setFrame(cell, QRectF(0, 100, 320, 60));
    h.settle();

    EXPECT_EQ(platform::frame(cell->editImageView()), QRectF(0, 0, 35, 60)) << "as high as the cell";
    // The point is in window coordinates: y 130 is 30 into the cell (100 + 30), and x 17 is inside
    // the 35-wide mark. It would hit the mark if the mark were visible.
    h.tapAt(QPointF(17, 130));
    EXPECT_EQ(cell->clicks, 0) << "hidden";
    // Once the mark is shown, the same kind of tap reaches the counting override exactly once.
    cell->editImageView()->setHidden(false);
    h.tap(cell->editImageView());
    h.settle();
    EXPECT_EQ(cell->clicks, 1);
}

TEST(BLChatBaseTableViewCell, TheBaseHooksDoNothing)
{
    bltest::WindowHarness h;
    auto* cell = makeCell();
    platform::addSubview(h.contentView(), cell);
    const BLChatMessage other = messageSaying(QStringLiteral("另一条"));
    // The static base version returns 0 for null, for an unrelated message and for the cell's own
    // message.
    for (const BLChatMessage* record : {static_cast<const BLChatMessage*>(nullptr), &other, &cell->chat()})
        EXPECT_EQ(BLChatBaseTableViewCell::heightForCell(record), 0);
    // The base resetChat leaves the stored message as the constructor set it, with content "你好"
    // and id 5.
    cell->resetChat(other);
    EXPECT_EQ(cell->chat().content, QStringLiteral("你好"));
    EXPECT_EQ(cell->chat()._id, 5);
    platform::TapGestureRecognizer gesture;
    // The qualified call bypasses the counting override to reach the base hook. This hook, like
    // doubleTouchAtView and longGesture, returns true, even for a null gesture.
    EXPECT_TRUE(cell->BLChatBaseTableViewCell::clickOnSelfView(&gesture));
    EXPECT_TRUE(cell->doubleTouchAtView(&gesture));
    EXPECT_TRUE(cell->longGesture(&gesture));
    EXPECT_TRUE(cell->doubleTouchAtView(nullptr));
    EXPECT_TRUE(cell->longGesture(nullptr));
    // None of the hooks selects the cell.
    EXPECT_FALSE(cell->isSelected());
}
