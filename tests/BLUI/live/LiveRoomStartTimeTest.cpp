// The waiting room's start time against its comment list, on every phone
// size: the lines shown never cover "开播时间：…", whoever's room it is and
// however many lines came, and the newest line stays in view.
#include "LiveRoomFixture.h"

#include "BLUI/Live/BLLiveCommentCell.h"
#include "BLUI/Live/BLLiveLabel.h"
#include "BLUI/Live/BLReceiveGiftView.h"
#include "platform/ui/TableView.h"

#include <QRegion>

#include <cmath>

namespace roomtest {

class RoomStartTimeTest : public RoomTest {
protected:
    // A live planned an hour ahead, its chat group made by its host.
    void openWaitingRoom(const QString& screenName, bool host)
    {
        h = std::make_unique<bltest::ScreenHarness>(screenName);
        if (!host)
            m_peer.emplace();
        signIn(host ? kHostUid : kListenerUid);
        open(room(BLRoom::NotStarted, false));
        settle(600ms);
    }
    // Comments of another listener, as the chat group brings them; back
    // once the list shows them and has glided down to the newest.
    void addLines(const QStringList& texts)
    {
        const qsizetype expected = m_screen->comments().messageArray().size() + texts.size();
        for (const QString& text : texts) {
            sdk::im::Message message;
            message.sender = QStringLiteral("9");
            message.receiver = QString::number(roomId());
            message.elements.append(sdk::im::Element::makeCustom(
                BLRoomMessage::build(200, {QStringLiteral("9"), QStringLiteral("听众"), {}}, text)));
            Realtime::shared().imClient->deliverIncoming({message});
        }
        for (int tick = 0; tick < 20 && !(m_screen->comments().messageArray().size() == expected && listShowsEveryLine());
             ++tick)
            settle(200ms);
        for (int tick = 0; tick < 20; ++tick) {
            const QPointF offset = table()->contentOffset();
            settle(200ms);
            if (table()->contentOffset() == offset)
                break;
        }
    }
    // What the list shows, in window points: its rows within its bounds
    // and its mask.
    QRegion shownLines() const
    {
        auto* list = table();
        QRegion shown(list->rect());
        if (!list->mask().isEmpty())
            shown &= list->mask();
        QRegion rows;
        for (platform::TableViewCell* cell : list->visibleCells())
            rows += QRect(cell->mapTo(list, QPoint(0, 0)), cell->size());
        return (shown & rows).translated(list->mapTo(&h->window(), QPoint(0, 0)));
    }
    // The last line of text of the newest comment is in view (a wrapped
    // comment may show only its end on the shortest screen).
    bool newestLineShown() const
    {
        auto* list = table();
        const int rows = list->numberOfRowsInSection(0);
        platform::TableViewCell* cell = rows > 0 ? list->cellForRowAtIndexPath({0, rows - 1}) : nullptr;
        if (!cell)
            return false;
        const int textBottom = cell->height() - int(BLLiveCommentCell::kSpaceBelow);
        const int lineHeight = int(std::ceil(BLLiveCommentCell::lineHeight()));
        const QRect lastLine(cell->mapTo(&h->window(), QPoint(0, textBottom - lineHeight)),
                             QSize(cell->width(), lineHeight));
        return shownLines().intersected(lastLine) == QRegion(lastLine);
    }
    QRect startTimeLabel() const
    {
        auto* label = h->child<BLLiveLabel>(QStringLiteral("statrTimeLabel"));
        return label ? QRect(label->mapTo(&h->window(), QPoint(0, 0)), label->size()) : QRect();
    }
    platform::TableView* table() const { return h->child<platform::TableView>(QStringLiteral("commentTableView")); }

    std::optional<Peer> m_peer;
};

const QStringList kStartTimeShortLines{QStringLiteral("来了"), QStringLiteral("等开播"), QStringLiteral("占个座")};
// The first and the last wrap.
const QStringList kStartTimeLongLines{QStringLiteral("今天聊什么呀，我从下午就开始等了，终于快到时间了"),
                                      QStringLiteral("前排"),
                                      QStringLiteral("主播晚上好，大家晚上好，一起等开播吧")};

struct StartTimeCase {
    const char* screen;
    bool host;
    bool longLines;
};

std::ostream& operator<<(std::ostream& out, const StartTimeCase& c)
{
    return out << c.screen << (c.host ? " host" : " listener") << (c.longLines ? " long lines" : " short lines");
}

class RoomStartTimeCases : public RoomStartTimeTest, public ::testing::WithParamInterface<StartTimeCase> {};

TEST_P(RoomStartTimeCases, TheLinesShownNeverCoverTheStartTimeAndTheNewestStaysInView)
{
    const StartTimeCase c = GetParam();
    const QStringList& lines = c.longLines ? kStartTimeLongLines : kStartTimeShortLines;
    openWaitingRoom(QString::fromLatin1(c.screen), c.host);
    const QRect label = startTimeLabel();
    ASSERT_FALSE(label.isEmpty());
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        addLines({line});
        ASSERT_TRUE(listShowsEveryLine());
        EXPECT_FALSE(shownLines().intersects(label))
            << "the label from " << label.y() << " to " << label.bottom() << ", lines from "
            << shownLines().boundingRect().y();
        EXPECT_TRUE(newestLineShown());
    }
    EXPECT_EQ(startTimeLabel(), label) << "the start time stays where it was";
    h->grab(QStringLiteral("live-start-time-%1-%2-%3")
                .arg(QString::fromLatin1(c.screen).section('@', 0, 0), c.host ? "host" : "listener",
                     c.longLines ? "long" : "short"));
}

std::vector<StartTimeCase> startTimeCases()
{
    std::vector<StartTimeCase> cases;
    for (const char* screen : {"320x480@2", "320x568@2", "375x667@2", "414x736@3"})
        for (const bool host : {false, true})
            for (const bool longLines : {false, true})
                cases.push_back({screen, host, longLines});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, RoomStartTimeCases, ::testing::ValuesIn(startTimeCases()));

// The received-gift strip's rows, in window points: the rows within the
// strip's bounds.
QRegion shownGiftRows(BLReceiveGiftView* strip)
{
    platform::TableView* rows = strip ? strip->gitTableView() : nullptr;
    if (!rows || strip->isHidden())
        return {};
    QRegion shown;
    for (platform::TableViewCell* cell : rows->visibleCells())
        shown += QRect(cell->mapTo(strip, QPoint(0, 0)), cell->size());
    return (shown & strip->rect()).translated(strip->mapTo(strip->window(), QPoint(0, 0)));
}

// Gifts come before the start, one and then a second while the first
// shows: their rows never cover the start time, the host's or a
// listener's, for as long as they show, nor do the lines; the start time
// stays where it was.
struct GiftRowCase {
    const char* screen;
    bool host;
};

std::ostream& operator<<(std::ostream& out, const GiftRowCase& c)
{
    return out << c.screen << (c.host ? " host" : " listener");
}

class RoomStartTimeGiftCases : public RoomStartTimeTest, public ::testing::WithParamInterface<GiftRowCase> {};

TEST_P(RoomStartTimeGiftCases, GiftRowsBeforeTheStartNeverCoverTheStartTime)
{
    const GiftRowCase c = GetParam();
    openWaitingRoom(QString::fromLatin1(c.screen), c.host);
    addLines(kStartTimeShortLines);
    const QRect label = startTimeLabel();
    ASSERT_FALSE(label.isEmpty());
    BLReceiveGiftView* strip = m_screen->receiveGiftView();
    const auto rowsClear = [&] {
        const QRect rows = shownGiftRows(strip).boundingRect();
        return ::testing::AssertionResult(!shownGiftRows(strip).intersects(label))
               << "rows from " << rows.y() << " to " << rows.bottom() << ", the label from " << label.y() << " to "
               << label.bottom();
    };
    BLGoods gift;
    gift.setName(QStringLiteral("咖啡"));
    gift.setPrice(10);
    gift.setSender(hostUser());
    strip->receiveGift(gift);
    settle(600ms);
    ASSERT_FALSE(shownGiftRows(strip).isEmpty());
    EXPECT_TRUE(rowsClear()) << "one gift";
    EXPECT_FALSE(shownLines().intersects(label)) << "the lines";
    strip->receiveGift(gift);
    for (int tick = 0; tick < 5; ++tick) {
        settle(600ms);
        EXPECT_TRUE(rowsClear()) << "two gifts";
        EXPECT_FALSE(shownLines().intersects(label)) << "the lines";
        EXPECT_EQ(startTimeLabel(), label) << "the start time stays where it was";
    }
    h->grab(QStringLiteral("live-start-time-gift-%1-%2")
                .arg(QString::fromLatin1(c.screen).section('@', 0, 0), c.host ? "host" : "listener"));
    settle(std::chrono::milliseconds(int(2 * BLReceiveGiftView::kDropSeconds * 1000)));
    EXPECT_TRUE(strip->isHidden());
    EXPECT_EQ(startTimeLabel(), label);
    EXPECT_FALSE(shownLines().intersects(label));
    EXPECT_TRUE(newestLineShown());
}

std::vector<GiftRowCase> giftRowCases()
{
    std::vector<GiftRowCase> cases;
    for (const char* screen : {"320x480@2", "320x568@2", "375x667@2", "414x736@3"})
        for (const bool host : {false, true})
            cases.push_back({screen, host});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, RoomStartTimeGiftCases, ::testing::ValuesIn(giftRowCases()));

// Once the live is on air the start time goes and the strip lies where a
// room opened on air has it; a start refused to the host brings the start
// time back, and the row keeps clear of it again.
TEST_F(RoomStartTimeTest, TheGiftStripTakesItsPlaceBackOnceTheStartTimeGoes)
{
    const auto stripFrame = [this] {
        QWidget* strip = m_screen->receiveGiftView();
        return QRect(strip->mapTo(&h->window(), QPoint(0, 0)), strip->size());
    };
    for (const char* screen : {"320x480@2", "320x568@2", "375x667@2", "414x736@3"}) {
        SCOPED_TRACE(screen);
        h = std::make_unique<bltest::ScreenHarness>(QString::fromLatin1(screen));
        m_peer.emplace();
        signIn(kListenerUid);
        open(room(BLRoom::Living, false));
        settle(600ms);
        const QRect onAir = stripFrame();
        m_peer.reset();
        closeRoomAndSignOut();
        api = Api();

        openWaitingRoom(QString::fromLatin1(screen), false);
        m_peer->send(BLRoomMessageTypeLiveStarted);
        settle();
        ASSERT_TRUE(startTimeLabel().isEmpty());
        EXPECT_EQ(stripFrame(), onAir);
        m_peer.reset();
        closeRoomAndSignOut();
        api = Api();
    }

    api.answers["/room/start"] = bltest::CannedReply::envelope(4003, QStringLiteral("直播还没到开始时间"));
    openWaitingRoom(QStringLiteral("320x480@2"), true);
    signInRealtime(kHostUid);
    settle();
    m_screen->startLive();
    settle(6s);
    const QRect label = startTimeLabel();
    ASSERT_FALSE(label.isEmpty()) << "refused: the start time is back";
    BLGoods gift;
    gift.setName(QStringLiteral("咖啡"));
    gift.setSender(hostUser());
    m_screen->receiveGiftView()->receiveGift(gift);
    settle(600ms);
    ASSERT_FALSE(shownGiftRows(m_screen->receiveGiftView()).isEmpty());
    EXPECT_FALSE(shownGiftRows(m_screen->receiveGiftView()).intersects(label));
}

// Once the live is on air the start time goes, and the lines take back the
// room it had; a start refused to the host brings both back.
TEST_F(RoomStartTimeTest, TheLinesTakeBackTheStartTimesRoomWhileItIsGone)
{
    openWaitingRoom(QStringLiteral("320x480@2"), false);
    addLines(kStartTimeShortLines);
    QRect label = startTimeLabel();
    ASSERT_FALSE(shownLines().intersects(label));
    m_peer->send(BLRoomMessageTypeLiveStarted);
    settle();
    ASSERT_TRUE(startTimeLabel().isEmpty()) << "on air: no start time";
    EXPECT_TRUE(shownLines().intersects(label)) << "lines show where it was";
    EXPECT_TRUE(newestLineShown());
    m_peer.reset();
    h.reset();
    settle();

    api.answers["/room/start"] = bltest::CannedReply::envelope(4003, QStringLiteral("直播还没到开始时间"));
    openWaitingRoom(QStringLiteral("320x480@2"), true);
    signInRealtime(kHostUid);
    settle();
    addLines(kStartTimeShortLines);
    label = startTimeLabel();
    m_screen->startLive();
    settle();
    ASSERT_TRUE(startTimeLabel().isEmpty()) << "counting down: no start time";
    settle(6s);
    ASSERT_EQ(startTimeLabel(), label) << "refused: the start time is back";
    EXPECT_FALSE(shownLines().intersects(label));
    EXPECT_TRUE(newestLineShown());
}

} // namespace roomtest
