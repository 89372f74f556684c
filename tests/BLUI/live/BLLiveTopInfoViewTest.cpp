// The top information bar: its two forms at every screen size, the count
// line, the introduction link, and the avatar strip with its page lock.
#include "LiveRoomFixture.h"

#include "BLUI/Live/BLLiveHeadImageCell.h"
#include "BLUI/Live/BLLiveTopInfoView.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include "support/ScreenGrab.h"
#include "support/WindowHarness.h"

namespace {

// The colour expected on the introduction link's title and on the digits at the start of the count
// line; every other character of the count line is expected to be white.
const QColor kYellow(0xFF, 0xDB, 0x2E);

// Builds a room with the fixed id 42 and the given state, price and title; the default price of 0
// makes a room before the start free, so its count line reads "免费".
BLRoom topRoom(qint64 state, double price = 0, const QString& title = QStringLiteral("深夜电台"))
{
    BLRoom room;
    room.setRoomID(42);
    room.setRoomState(state);
    room.setPrice(price);
    room.setTitle(title);
    return room;
}

// Users that differ only by uid, so the Listener's records, which hold uids, show which avatar was
// tapped.
QList<BLUser> usersWithIds(const QList<qint64>& ids)
{
    QList<BLUser> users;
    for (qint64 id : ids) {
        BLUser user;
        user.setUid(id);
        users << user;
    }
    return users;
}

// Records each delegate call as a string: "detail" for the link and the user's uid in decimal for
// an avatar; both answers-methods return the one flag, so clearing it silences the link and the
// strip together.
struct Listener : QObject, BLLiveTopInfoViewDelegate {
    void clickGoToDetail() override { calls << QStringLiteral("detail"); }
    void clickHeadImageWithUser(const BLUser& user) override { calls << QString::number(user.uid()); }
    bool answersClickGoToDetail() const override { return answers; }
    bool answersClickHeadImage() const override { return answers; }
    QStringList calls;
    bool answers = true;
};

// Adds a new bar to the harness at y 20, the screen's full width and 50 high, then settles with a
// zero wait so its layout has run before the caller reads frames.
BLLiveTopInfoView* showBar(bltest::WindowHarness& h, const BLRoom& room)
{
    auto* bar = new BLLiveTopInfoView(room);
    platform::addSubview(h.contentView(), bar);
    platform::setFrame(bar, QRectF(0, 20, platform::mainScreenBounds().width(), 50));
    h.settle(std::chrono::milliseconds(0));
    return bar;
}

// Looks the link up by its object name; it is nullptr for a bar in the live form, which the first
// test relies on.
platform::Button* linkOf(BLLiveTopInfoView* bar)
{
    return bar->findChild<platform::Button*>(QStringLiteral("goToDetailButton"));
}

} // namespace

// In the live form the title is 140 wide from x 10 and the strip starts right after it at x 150,
// so on a 320-wide screen the strip is 170 wide and 30 high.
TEST(BLLiveTopInfoView, StateFourBuildsTheLiveFormOnEveryScreen)
{
    for (const QString& screen : bltest::logicalScreens()) {
        SCOPED_TRACE(screen.toStdString());
        bltest::WindowHarness h(screen);
        auto* bar = showBar(h, topRoom(BLRoom::Living));
        const double width = platform::mainScreenBounds().width();
        EXPECT_TRUE(bar->isLiveForm());
        // titleWidth is static, so it is read right after each bar is built; the value follows the
        // form of the bar built last, 140 here and 250 in the next test.
        EXPECT_EQ(BLLiveTopInfoView::titleWidth(), 140);
        EXPECT_EQ(platform::frame(bar->themeLabel()), QRectF(10, 0, 140, 25));
        EXPECT_EQ(platform::frame(bar->numberLabel()).topLeft(), QPointF(10, 25));
        EXPECT_EQ(platform::frame(bar->numberLabel()).height(), 20);
        EXPECT_EQ(linkOf(bar), nullptr);

        auto* strip = bar->collectionView();
        ASSERT_NE(strip, nullptr);
        const QRectF stripFrame(strip->mapTo(bar, QPoint(0, 0)), QSizeF(strip->size()));
        EXPECT_EQ(stripFrame, QRectF(150, 0, width - 150, 30));
        EXPECT_FALSE(strip->showsHorizontalScrollIndicator());
        bar->updateOnlineUsers(usersWithIds({1, 2, 3}));
        h.settle(std::chrono::milliseconds(0));
        auto* first = strip->cellForItemAtIndexPath({0, 0});
        auto* second = strip->cellForItemAtIndexPath({0, 1});
        ASSERT_TRUE(first && second);
        EXPECT_EQ(platform::frame(first).size(), QSizeF(30, 30));
        // QRectF::right() is x plus width, so this difference is the gap between neighbouring
        // avatars: 5 points.
        EXPECT_EQ(platform::frame(second).left() - platform::frame(first).right(), 5);
        EXPECT_FALSE(bltest::grabToPng(bar, QStringLiteral("BLLiveTopInfoView_live_") + screen).isEmpty());
    }
}

// Every non-live state tried here drops the strip and widens the title to 250; the link sits 5
// points right of the count line, 100 wide, with the count line's top and height.
TEST(BLLiveTopInfoView, AnyOtherStateBuildsTheFormBeforeTheStartOnEveryScreen)
{
    for (const QString& screen : bltest::logicalScreens()) {
        for (qint64 state : {qint64(0), qint64(BLRoom::NotStarted), qint64(2), qint64(3), qint64(5)}) {
            SCOPED_TRACE(screen.toStdString() + " state " + std::to_string(state));
            bltest::WindowHarness h(screen);
            auto* bar = showBar(h, topRoom(state, 9.9));
            EXPECT_FALSE(bar->isLiveForm());
            EXPECT_EQ(bar->collectionView(), nullptr);
            EXPECT_EQ(BLLiveTopInfoView::titleWidth(), 250);
            EXPECT_EQ(platform::frame(bar->themeLabel()), QRectF(10, 0, 250, 25));
            auto* link = linkOf(bar);
            ASSERT_NE(link, nullptr);
            const QRectF count = platform::frame(bar->numberLabel());
            EXPECT_EQ(platform::frame(link), QRectF(count.right() + 5, count.top(), 100, count.height()));
            EXPECT_EQ(link->currentTitle(), QStringLiteral("查看直播介绍>>"));
            EXPECT_EQ(link->currentTitleColor(), kYellow);
            if (state == BLRoom::NotStarted) {
                EXPECT_FALSE(bltest::grabToPng(bar, QStringLiteral("BLLiveTopInfoView_before_") + screen).isEmpty());
            }
        }
    }
}

// A free room before the start reads "免费" whatever the count, even a negative one; a paid one
// counts buyers; the live state and state 2 count listeners whatever the price, although state 2
// builds the form before the start.
TEST(BLLiveTopInfoView, TheCountLineColoursOnlyItsNumber)
{
    struct Case {
        qint64 state;
        double price;
        qint64 count;
        QString text;
        int numberLength; // characters in yellow at the start
    };
    // The two largest counts must print every digit: 2^53 + 1 is the first integer a double cannot
    // hold, so the digits come out exact only if the count is never held as a double, and qint64's
    // maximum gives 19 yellow digits.
    const QList<Case> cases = {
        {BLRoom::NotStarted, 0, 0, QStringLiteral("免费"), 0},
        {BLRoom::NotStarted, 0, 12, QStringLiteral("免费"), 0},
        {BLRoom::NotStarted, 0, -3, QStringLiteral("免费"), 0},
        {BLRoom::NotStarted, 9.9, 12, QStringLiteral("12人已购买"), 2},
        {BLRoom::Living, 0, 0, QStringLiteral("0人在听"), 1},
        {BLRoom::Living, 9.9, 7, QStringLiteral("7人在听"), 1},
        {2, 0, 5, QStringLiteral("5人在听"), 1},
        {BLRoom::Living, 0, (qint64(1) << 53) + 1, QStringLiteral("9007199254740993人在听"), 16},
        {BLRoom::Living, 0, std::numeric_limits<qint64>::max(), QStringLiteral("9223372036854775807人在听"), 19},
    };
    bltest::WindowHarness h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        auto* bar = showBar(h, topRoom(c.state, c.price));
        bar->updateOnlineNumber(c.count);
        const platform::AttributedString& text = bar->numberLabel()->attributedText();
        EXPECT_EQ(text.string(), c.text);
        // Example: for "12人已购买" with numberLength 2, characters 0 and 1 must be yellow and
        // characters 2 to 5 white.
        for (int i = 0; i < text.string().size(); ++i)
            EXPECT_EQ(text.colorAt(i), i < c.numberLength ? kYellow : QColor(Qt::white)) << i;
        EXPECT_EQ(text.fontAt(0).pixelSize(), 12);
        // Removing each case's bar leaves a single bar in the shared harness for the next case.
        platform::removeFromSuperview(bar);
    }
}

// The count line shows 0 before any updateOnlineNumber call, and a title holding markup is shown
// as its literal characters, white at 16 pixels.
TEST(BLLiveTopInfoView, TheCountLineStartsAtZeroAndTheTitleStaysPlainText)
{
    bltest::WindowHarness h;
    const QString title = QStringLiteral("<b>粗体</b> & <i>x</i>");
    auto* bar = showBar(h, topRoom(BLRoom::Living, 0, title));
    EXPECT_EQ(bar->numberLabel()->text(), QStringLiteral("0人在听"));
    EXPECT_EQ(bar->themeLabel()->text(), title);
    EXPECT_EQ(bar->themeLabel()->textColor(), QColor(Qt::white));
    EXPECT_EQ(bar->themeLabel()->font().pixelSize(), 16);
}

TEST(BLLiveTopInfoView, TheLinkSendsGoToDetailOnlyToADelegateThatAnswers)
{
    bltest::WindowHarness h;
    auto* bar = showBar(h, topRoom(BLRoom::NotStarted, 9.9));
    h.tap(linkOf(bar)); // no delegate yet
    auto listener = std::make_unique<Listener>();
    bar->setDelegate(listener.get());
    h.tap(linkOf(bar));
    EXPECT_EQ(listener->calls, QStringList{QStringLiteral("detail")});
    // With answers false the bar skips the call, so the list still holds only the earlier
    // "detail".
    listener->answers = false;
    h.tap(linkOf(bar));
    EXPECT_EQ(listener->calls, QStringList{QStringLiteral("detail")});
    listener.reset();
    h.tap(linkOf(bar)); // a gone delegate gets nothing
}

// A second list replaces the first outright, five users shrinking to three in their given order; a
// tap hands over the user of that cell, cell 2 giving uid 10 and cell 0 uid 30.
TEST(BLLiveTopInfoView, TheStripShowsTheNewListInOrderAndATapGivesThatUser)
{
    bltest::WindowHarness h;
    auto* bar = showBar(h, topRoom(BLRoom::Living));
    Listener listener;
    bar->setDelegate(&listener);
    QList<BLUser> users = usersWithIds({30, 20, 10});
    // An empty head image address makes the first cell show the image named pic_default, checked
    // below.
    users[0].setHeadImageURL(QString());
    bar->updateOnlineUsers(usersWithIds({1, 2, 3, 4, 5}));
    bar->updateOnlineUsers(users);
    h.settle();
    EXPECT_EQ(bar->userArray().size(), 3);
    EXPECT_EQ(bar->userArray().at(2).uid(), 10);
    auto* strip = bar->collectionView();
    EXPECT_EQ(strip->numberOfItemsInSection(0), 3);
    auto* first = qobject_cast<BLLiveHeadImageCell*>(strip->cellForItemAtIndexPath({0, 0}));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->headImage()->image().name(), QStringLiteral("pic_default"));
    EXPECT_EQ(platform::frame(first->headImage()), QRectF(0, 0, 30, 30));

    h.tap(strip->cellForItemAtIndexPath({0, 2}));
    h.tap(first);
    EXPECT_EQ(listener.calls, (QStringList{QStringLiteral("10"), QStringLiteral("30")}));
    // Clearing answers also stops avatar taps, so the count stays at two.
    listener.answers = false;
    h.tap(first);
    EXPECT_EQ(listener.calls.size(), 2);

    bar->updateOnlineUsers({});
    h.settle();
    EXPECT_EQ(strip->numberOfItemsInSection(0), 0);
}

namespace roomtest {

// Dragging or decelerating the strip turns off the room page's scrolling and each end hook turns
// it back on; scrollViewDidEndDragging re-enables it even with its decelerate flag true, and the
// deceleration that follows disables it again.
TEST_F(RoomTest, TheTopBarsStripLocksTheRoomPageWhileItScrollsAndForgetsAGoneRoom)
{
    signIn(kListenerUid);
    auto* screen = open(room(BLRoom::Living, false));
    settle();
    ASSERT_TRUE(screen->scrollView());
    auto* bar = new BLLiveTopInfoView(topRoom(BLRoom::Living));
    platform::addSubview(h->contentView(), bar);
    bar->setSuperVC(screen);
    EXPECT_EQ(bar->superVC(), screen);
    auto* strip = bar->collectionView();
    auto* hooks = strip->collectionDelegate();
    auto* page = screen->scrollView();

    hooks->scrollViewWillBeginDragging(strip);
    EXPECT_FALSE(page->isScrollEnabled());
    hooks->scrollViewDidEndDragging(strip, true);
    EXPECT_TRUE(page->isScrollEnabled());
    hooks->scrollViewWillBeginDecelerating(strip);
    EXPECT_FALSE(page->isScrollEnabled());
    hooks->scrollViewDidEndDecelerating(strip);
    EXPECT_TRUE(page->isScrollEnabled());

    // A room screen that is gone is forgotten: the strip scrolls on its own.
    QPointer<BLLiveViewController> gone = new BLLiveViewController(topRoom(BLRoom::Living), std::nullopt);
    // The bar's link to the deleted controller turns nullptr by itself, so the hooks below have no
    // page to lock.
    bar->setSuperVC(gone);
    delete gone.data();
    EXPECT_EQ(bar->superVC(), nullptr);
    hooks->scrollViewWillBeginDragging(strip);
    hooks->scrollViewDidEndDecelerating(strip);
    EXPECT_TRUE(page->isScrollEnabled());
}

} // namespace roomtest
