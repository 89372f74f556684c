// Comments and likes on the room screen, over the messaging fake: the
// input (the return key, the longest comment, its height above the
// keyboard), the list's limits and reloads, and the like counting with its
// heart timing.
#include "LiveRoomFixture.h"

#include "BLUI/Live/BLClikLikeView.h"
#include "BLUI/Live/BLLiveCommentCell.h"
#include "BLUI/Live/BLLiveInfomationView.h"
#include "BLUI/Live/BLReceiveGiftView.h"
#include "BLUI/Live/BLLiveRoomHooks.h"
#include "platform/automation/AutomationHooks.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"

#include <QJsonArray>
#include <QSet>
#include <QTest>

#include <chrono>

namespace roomtest {

namespace im = sdk::im;

// Fixture for the room's comments and likes. Each test first opens a screen, through listenerRoom
// or signIn and open. The helpers find the input and the list by object name, build incoming
// messages for the messaging fake, and read back what the screen sent.
class RoomCommentsTest : public RoomTest {
protected:
    // A listener in a live that has not started (its chat group only).
    BLLiveViewController* listenerRoom(qint64 state = BLRoom::NotStarted)
    {
        // emplace replaces any Peer already held with a fresh one. The loops over screen sizes
        // reset it before the harness, so each size starts with its own.
        m_peer.emplace();
        signIn(kListenerUid);
        auto* screen = open(room(state, false));
        // 600 ms lets at least one list tick run, so the entry line is already in the list when a
        // test starts.
        settle(600ms);
        return screen;
    }
    platform::TextView* input() { return h->child<platform::TextView>(QStringLiteral("textView")); }
    platform::TableView* table() { return h->child<platform::TableView>(QStringLiteral("commentTableView")); }
    void pressReturn() { QTest::keyClick(input(), Qt::Key_Return); }
    // Decodes every raw outgoing message and keeps the text under "c" of those whose "t" is "200",
    // in send order. Likes (210, 211) and any data that is not JSON are skipped, since a failed
    // parse yields an empty object.
    QStringList sentComments() const
    {
        QStringList comments;
        for (const QByteArray& data : messages->raw) {
            const QJsonObject object = QJsonDocument::fromJson(data).object();
            if (object.value("t").toString() == QLatin1String("200"))
                comments << object.value("c").toString();
        }
        return comments;
    }
    // Feeds one incoming comment (type 200) from uid into the room, with a display name made from
    // the uid. It then runs the fakes and the event loop, so the screen has handled the comment
    // before this returns.
    void deliverComment(qint64 uid, const QString& text)
    {
        im::Message message;
        message.sender = QString::number(uid);
        message.receiver = QString::number(roomId());
        message.elements.append(im::Element::makeCustom(
            BLRoomMessage::build(200, {QString::number(uid), QStringLiteral("听众%1").arg(uid), {}}, text)));
        Realtime::shared().imClient->deliverIncoming({message});
        settleFakes();
        bltest::processEvents();
    }
    // Like deliverComment but with no name or text, for the follow and like types, whose lines the
    // screen makes itself.
    void deliverFrom(qint64 uid, qint32 type)
    {
        im::Message message;
        message.sender = QString::number(uid);
        message.receiver = QString::number(roomId());
        message.elements.append(im::Element::makeCustom(BLRoomMessage::build(type, {QString::number(uid), {}, {}})));
        Realtime::shared().imClient->deliverIncoming({message});
        settleFakes();
        bltest::processEvents();
    }
    // A line added straight through addMessage, bypassing the messaging fake, always from the same
    // sender.
    static BLMessage line(const QString& text)
    {
        BLMessage message;
        message.senderName = QStringLiteral("甲");
        message.senderID = QStringLiteral("9");
        message.contentText = text;
        return message;
    }

    // Held in an optional so that the tests looping over screen sizes can drop it together with
    // the harness.
    std::optional<Peer> m_peer;
};

TEST_F(RoomCommentsTest, TheReturnKeySendsTheTextAsTypedAndNeverEntersTheInput)
{
    auto* screen = listenerRoom();
    screen->itemClickedAtIndex(0, nullptr);
    ASSERT_TRUE(input()->isVisible());
    EXPECT_EQ(input()->placeholder(), QStringLiteral("说点什么"));

    // Return on the empty input is tried first, so the input is still open for the typed text.
    pressReturn();
    EXPECT_TRUE(input()->isVisible()) << "an empty input sends nothing";
    h->type(input(), QStringLiteral(" 你好 "));
    pressReturn();
    EXPECT_FALSE(input()->isVisible());
    EXPECT_TRUE(input()->text().isEmpty());

    screen->itemClickedAtIndex(0, nullptr);
    h->type(input(), QStringLiteral("   "));
    pressReturn();
    // Waits until both comments have gone out before reading them.
    messages->countAfterWaiting("200", 2);
    EXPECT_EQ(sentComments(), (QStringList{" 你好 ", "   "})) << "sent untrimmed, spaces too";
    settle(600ms);
    // Three lines: the listener's entry line and the echoes of the two comments.
    EXPECT_EQ(screen->comments().messageArray().size(), 3) << "the entry and both comments came back";
}

// Automation times a comment between two clients by these two moments, on
// the clock that every process of the machine shares.
TEST_F(RoomCommentsTest, TheRoomHookTellsWhenTheReturnKeySentAndWhenTheNewestLineCame)
{
    using platform::AutomationHooks;
    // Microseconds of the steady clock, the same clock the hook's timestamps are compared against.
    const auto monotonicMicros = [] {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    };
    // Asks the hook for the single newest line. If the hook gives no answer, value_or returns an
    // empty object, so every lookup falls back to its default.
    const auto newestLine = [] {
        return AutomationHooks::call(QString::fromLatin1(BLLiveRoomHooks::kRoomMessagesHook), {{"last", 1}})
            .value_or(QJsonObject());
    };
    // The hooks are installed before the room opens, so the first send is recorded.
    BLLiveRoomHooks::install();
    auto* screen = listenerRoom();
    // A default of -1 tells a missing key apart from the 0 reported before any send.
    EXPECT_EQ(newestLine().value("commentSentAt").toInteger(-1), 0) << "nothing sent yet";

    screen->itemClickedAtIndex(0, nullptr);
    h->type(input(), QStringLiteral("你好"));
    // The two readings bracket the key press, so the recorded send moment must fall between them.
    const qint64 beforeKey = monotonicMicros();
    pressReturn();
    const qint64 afterKey = monotonicMicros();
    // The newest line only becomes this text once the echo has come back through the fake.
    ASSERT_TRUE(bltest::waitUntil([&] { return screen->comments().messageArray().last().contentText == QStringLiteral("你好"); }));

    const QJsonObject answer = newestLine();
    EXPECT_EQ(answer.value("lines").toArray().size(), 1);
    const qint64 sentAt = answer.value("commentSentAt").toInteger();
    EXPECT_GE(sentAt, beforeKey);
    EXPECT_LE(sentAt, afterKey);
    const qint64 lineAt = answer.value("lastLineAt").toInteger();
    EXPECT_GE(lineAt, afterKey) << "the echo's line came after the key";
    EXPECT_LE(lineAt, monotonicMicros());
}

// An empty name and avatar still go out as the keys "n" and "a", holding empty strings, beside the
// sender's uid in "u".
TEST_F(RoomCommentsTest, AMissingNameOrAvatarGoesOutAsEmptyTexts)
{
    auto* screen = listenerRoom();
    BLUser user = BLUserInfo::user();
    user.setName(QString());
    user.setHeadImageURL(QString());
    BLUserInfo::saveUser(user);
    screen->sendText(QStringLiteral("你好"));
    messages->countAfterWaiting("200", 1);
    // The comment is the newest raw message, because countAfterWaiting returned once it had gone
    // out.
    const QJsonObject sent = QJsonDocument::fromJson(messages->raw.last()).object();
    EXPECT_EQ(sent.value("n"), QJsonValue(QString()));
    EXPECT_EQ(sent.value("a"), QJsonValue(QString()));
    EXPECT_EQ(sent.value("u").toString(), QString::number(kListenerUid));
}

// The limit counts code points, not UTF-16 units. An emoji is one code point but two units, and
// toUcs4 counts it once.
TEST_F(RoomCommentsTest, TheInputStopsAtTheLongestCommentButNeverWhileComposing)
{
    auto* screen = listenerRoom();
    screen->itemClickedAtIndex(0, nullptr);
    const int longest = BLLiveComments::kMaxCommentCharacters;
    // One short of the limit, so exactly one more character fits. With a limit of N, N-1 letters
    // plus one emoji make N, and the second emoji and the letter b are refused.
    h->type(input(), QString(longest - 1, QLatin1Char('a')));
    input()->insertText(QStringLiteral("😀"));
    input()->insertText(QStringLiteral("😀"));
    EXPECT_EQ(input()->text().toUcs4().size(), longest) << "one character more fits, the other not";
    EXPECT_TRUE(input()->text().endsWith(QStringLiteral("a😀")));
    input()->insertText(QStringLiteral("b"));
    EXPECT_EQ(input()->text().toUcs4().size(), longest);

    // Marked text is the input method's unfinished composition. It is not cut while it is being
    // composed.
    input()->setMarkedText(QStringLiteral("zhong"));
    EXPECT_EQ(input()->markedText(), QStringLiteral("zhong")) << "composing text is left alone";
    // Once committed, the text is cut back to the limit, and the cut must not leave half of a
    // surrogate pair at the end.
    input()->unmarkText();
    EXPECT_LE(input()->text().toUcs4().size(), longest) << "what was composed is cut once it is text";
    EXPECT_FALSE(input()->text().back().isHighSurrogate());

    pressReturn();
    messages->countAfterWaiting("200", 1);
    // The longest comment, encoded, must stay within 8 KiB.
    EXPECT_LE(messages->raw.last().size(), 8 * 1024) << "the longest comment fits the hub's frame";
}

TEST_F(RoomCommentsTest, TheInputRestsTenPointsAboveTheKeyboardAndGrowsToEightyPoints)
{
    auto* screen = listenerRoom();
    screen->itemClickedAtIndex(0, nullptr);
    const QSizeF screenSize = platform::mainScreenBounds().size();
    platform::Keyboard::postWillShow();
    h->settle();
    const double keyboard = platform::Keyboard::shownFrame().height();
    QRectF frame = platform::frame(input());
    // Resting frame: 12 points in from each side (width minus 24), 35.5 high, its bottom 10 points
    // above the keyboard's top, so y is screen height minus keyboard minus 35.5 minus 10.
    EXPECT_EQ(frame, QRectF(12, screenSize.height() - keyboard - 35.5 - 10, screenSize.width() - 24, 35.5));

    // 200 wide characters are far more than 80 points of lines, so the height stops at its cap
    // while the bottom stays 10 above the keyboard.
    h->type(input(), QString(200, QChar(0x4E2D)));
    frame = platform::frame(input());
    EXPECT_EQ(frame.height(), 80) << "long text scrolls inside";
    EXPECT_DOUBLE_EQ(frame.bottom(), screenSize.height() - keyboard - 10);

    platform::Keyboard::postWillHide();
    h->settle();
    EXPECT_DOUBLE_EQ(platform::frame(input()).bottom(), screenSize.height() - 10);
    // Select all, then delete, empties the input so it drops back to its resting height.
    QTest::keyClick(input(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(input(), Qt::Key_Backspace);
    EXPECT_EQ(platform::frame(input()).height(), 35.5) << "an emptied input rests again";
}

// Cap and trim. The list holds up to 301 lines, and the next one trims it to 202 by dropping the
// oldest.
TEST_F(RoomCommentsTest, TheListKeepsAtMost301LinesAndATrimLeaves202)
{
    auto* screen = listenerRoom();
    // The lines already present, such as the entry line, count towards the 300.
    const qsizetype start = screen->comments().messageArray().size();
    // Every third line wraps over several lines.
    const QString padding(80, QChar(0x8BC4));
    // Numbered lines up to 299. Those whose number is a multiple of 3 carry padding and wrap, so
    // wrapped and single rows have different heights.
    for (qsizetype i = start; i < 300; ++i)
        screen->addMessage(line(QString::number(i) + (i % 3 == 0 ? QStringLiteral(" ") + padding : QString())));
    // The follow line is the 301st.
    deliverFrom(9, BLRoomMessageTypeFollow);
    settle(600ms); // a tick reloads the list: every row is measured
    EXPECT_EQ(screen->comments().messageArray().size(), 301);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 301);
    screen->addMessage(line(QStringLiteral("最后")));
    EXPECT_EQ(screen->comments().messageArray().size(), 202);
    EXPECT_TRUE(screen->comments().messageArray().first().contentText.startsWith(QStringLiteral("100")));
    EXPECT_EQ(screen->comments().messageArray().last().contentText, QStringLiteral("最后"));
    EXPECT_EQ(table()->numberOfRowsInSection(0), 202) << "a trim reloads at once";

    // Rows measured before the trim keep their own line's height after it.
    QSet<double> wrapped;
    QSet<double> single;
    // The trim drops 100 lines, and 100 is not a multiple of 3. A height that stayed with its row
    // position rather than its line would land on a line of the other kind, and each set would
    // then hold two values.
    for (int row = 0; row < 202; ++row) {
        bool numbered = false;
        // The number is the text before the first space. The follow line and the last line do not
        // parse and are skipped.
        const int number = screen->comments().messageArray().at(row).contentText.section(' ', 0, 0).toInt(&numbered);
        if (numbered)
            (number % 3 == 0 ? wrapped : single) << table()->rectForRowAtIndexPath({0, row}).height();
    }
    ASSERT_EQ(wrapped.size(), 1);
    ASSERT_EQ(single.size(), 1);
    EXPECT_GT(*wrapped.begin(), *single.begin());
}

TEST_F(RoomCommentsTest, LinesHeldBackWhileDraggingAppearAtTheFirstTickAfter)
{
    auto* screen = listenerRoom();
    const int shown = table()->numberOfRowsInSection(0);
    // The table delegate's drag callbacks are called directly to stand in for a finger on the
    // list.
    table()->tableDelegate()->scrollViewWillBeginDragging(table());
    screen->addMessage(line(QStringLiteral("甲")));
    // The follow line is the second held-back line, beside the one added just before.
    deliverFrom(9, BLRoomMessageTypeFollow);
    // One second spans more than one tick, so rows that stay unchanged show the hold-back.
    settle(1000ms);
    EXPECT_EQ(table()->numberOfRowsInSection(0), shown) << "not while the finger drags";
    EXPECT_FALSE(listShowsEveryLine());

    table()->tableDelegate()->scrollViewDidEndDragging(table(), true);
    settle(600ms);
    // Both held-back lines appear at the first tick after the drag ends.
    EXPECT_EQ(table()->numberOfRowsInSection(0), shown + 2);
    EXPECT_TRUE(listShowsEveryLine());
}

TEST_F(RoomCommentsTest, EachRowIsItsWrappedTextPlusEightPoints)
{
    auto* screen = listenerRoom();
    // The last three rows are the long line, the short line and the follow line, so rows-3 is the
    // wrapped one.
    screen->addMessage(line(QString(120, QChar(0x8BC4))));
    screen->addMessage(line(QStringLiteral("短")));
    deliverFrom(9, BLRoomMessageTypeFollow);
    settle(600ms);
    const int rows = table()->numberOfRowsInSection(0);
    ASSERT_GE(rows, 3);
    // Scrolling the row into view makes cellForRowAtIndexPath return a laid-out cell for it.
    table()->scrollToRowAtIndexPath({0, rows - 3}, platform::ScrollView::ScrollPosition::Top, false);
    h->settle(0ms);
    auto* cell = static_cast<BLLiveCommentCell*>(table()->cellForRowAtIndexPath({0, rows - 3}));
    ASSERT_TRUE(cell);
    const QRectF label = platform::frame(cell->commentLabel());
    EXPECT_EQ(label.left(), 25);
    // The label starts 25 points into the row and runs to the list's right edge. The list is
    // screen width minus 62 wide, hence the 62 and the 25 taken off.
    EXPECT_EQ(label.width(), platform::mainScreenBounds().width() - 62 - 25);
    EXPECT_GT(label.height(), 60) << "wrapped over several lines";
    EXPECT_EQ(table()->rectForRowAtIndexPath({0, rows - 3}).height(), label.height() + 8);
    // The label must report the same height for its width as the row used, or the row and its text
    // would differ.
    EXPECT_EQ(cell->commentLabel()->heightForWidth(int(label.width())), label.height())
        << "the label lays out its text as the row was measured";
}

// On a 480-point screen the list starts below the card's name instead.
TEST_F(RoomCommentsTest, TheListIs120PointsHighOnA568PointScreenAnd143Elsewhere)
{
    // The 568-point screen gets 120, the 667 and 736 screens 143, and the 480-point screen 100.
    for (const auto& [screenName, height] : {std::pair{"320x568@2", 120.0}, std::pair{"375x667@2", 143.0},
                                             std::pair{"414x736@3", 143.0}, std::pair{"320x480@2", 100.0}}) {
        SCOPED_TRACE(screenName);
        // A fresh harness per screen size. The one left from the last pass is reset at the loop's
        // end.
        h = std::make_unique<bltest::ScreenHarness>(QString::fromLatin1(screenName));
        listenerRoom();
        const QRectF frame = platform::frame(table());
        EXPECT_EQ(frame.height(), height);
        EXPECT_EQ(frame.left(), 12);
        EXPECT_EQ(frame.width(), platform::mainScreenBounds().width() - 62);
        // The list's bottom sits 50 points above the screen's bottom on every size.
        EXPECT_EQ(frame.bottom(), platform::mainScreenBounds().height() - 50);
        // The peer is dropped before the harness, then settle runs what is still pending before
        // the next size.
        m_peer.reset();
        h.reset();
        settle();
    }
}

// The first content tap sends a 211, and the button and the second tap each send a 210, for 3
// likes in all.
TEST_F(RoomCommentsTest, AListenersFirstLikeIs211ThenEveryOtherIs210AndItsEchoesAreNotCountedAgain)
{
    auto* screen = listenerRoom();
    const qint64 start = screen->likeNumber();
    screen->contentViewClick();
    screen->likeViewCliked();
    screen->contentViewClick();
    EXPECT_EQ(messages->countAfterWaiting("211", 1), 1);
    EXPECT_EQ(messages->countAfterWaiting("210", 2), 2);
    // Slicing the sent types from the first 211 onwards checks their order, not just their counts.
    EXPECT_EQ(messages->types().mid(messages->types().indexOf("211")), (QStringList{"211", "210", "210"}));
    settle(600ms);
    // The echoes of the three likes come back through the fake, and the total is still only start
    // plus 3.
    EXPECT_EQ(screen->likeNumber(), start + 3);
    EXPECT_EQ(h->child<platform::Label>(QStringLiteral("likeCountLabel"))->text(), QString::number(start + 3));
    EXPECT_EQ(screen->comments().messageArray().last().contentText, QStringLiteral("我给播主点个赞！"));
    EXPECT_EQ(screen->clikLikeView()->heartArray().size(), 2) << "one heart per content tap; the button makes its own";
}

// The host's content tap closes the input. Neither the tap nor the like button sends a like,
// counts one or starts a heart.
TEST_F(RoomCommentsTest, TheHostsTapsOnlyCloseTheInput)
{
    signIn(kHostUid);
    auto* screen = open(room(BLRoom::Living, false));
    settle();
    screen->itemClickedAtIndex(0, nullptr);
    ASSERT_TRUE(input()->isVisible());
    const qint64 start = screen->likeNumber();
    screen->contentViewClick();
    EXPECT_FALSE(input()->isVisible());
    screen->likeViewCliked();
    settle();
    EXPECT_EQ(messages->count("210") + messages->count("211"), 0);
    EXPECT_EQ(screen->likeNumber(), start);
    EXPECT_TRUE(screen->clikLikeView()->heartArray().isEmpty());
}

// Ten likes 50 ms apart arrive from 0 to 450 ms. A heart may start only once 80 ms have passed
// since the last one: 0 starts, 50 is too soon, 100 starts, and so on, giving 5. Every like still
// counts.
TEST_F(RoomCommentsTest, OthersLikesAllCountButStartAtMostOneHeartPer80Milliseconds)
{
    auto* screen = listenerRoom();
    const qint64 start = screen->likeNumber();
    for (int i = 0; i < 10; ++i) {
        // A sender's first like comes as its own type, as the screen's own likes do.
        deliverFrom(9, i == 0 ? BLRoomMessageTypeFirstLike : BLRoomMessageTypeLike);
        h->time.advance(50ms);
    }
    EXPECT_EQ(screen->likeNumber(), start + 10);
    EXPECT_EQ(screen->clikLikeView()->heartArray().size(), 5) << "at 0, 100, 200, 300 and 400 ms";
    EXPECT_EQ(h->child<platform::Label>(QStringLiteral("likeCountLabel"))->text(), QString::number(start + 10));
}

} // namespace roomtest

namespace roomtest {

// Others' likes reach the label one frame later at most, with the hearts'
// frame when hearts fly (one repaint for both).
TEST_F(RoomCommentsTest, OthersLikesReachTheLabelWithinAFrame)
{
    // The label follows the hearts' frames. A like arriving while a heart flies shows at that
    // heart's next frame, not at once.
    auto* screen = listenerRoom();
    const qint64 start = screen->likeNumber();
    const auto label = [this] { return h->child<platform::Label>(QStringLiteral("likeCountLabel"))->text(); };
    deliverFrom(9, BLRoomMessageTypeLike);
    ASSERT_FALSE(screen->clikLikeView()->heartArray().isEmpty());
    // Still the old count 20 ms after the like; by 40 ms it has reached the label.
    h->time.advance(20ms);
    EXPECT_EQ(label(), QString::number(start)) << "not before the hearts' frame";
    h->time.advance(20ms);
    EXPECT_EQ(label(), QString::number(start + 1)) << "with the first heart's first frame";
    // This like comes within 80 ms of the first heart, so it starts no heart and rides on the
    // first one's frames.
    deliverFrom(10, BLRoomMessageTypeLike);
    EXPECT_EQ(screen->clikLikeView()->heartArray().size(), 1) << "no second heart within 80 ms";
    h->time.advance(40ms);
    EXPECT_EQ(label(), QString::number(start + 2)) << "with a later frame of the same heart";
    // Three seconds let every heart finish, so the next like shows with no heart already flying.
    h->time.advance(3s);
    ASSERT_TRUE(screen->clikLikeView()->heartArray().isEmpty());
    deliverFrom(11, BLRoomMessageTypeLike);
    h->time.advance(40ms);
    EXPECT_EQ(label(), QString::number(start + 3));
}

// A tap on the button counts once and makes exactly one heart, so the content behind it is not
// also liked.
TEST_F(RoomCommentsTest, ATapOnTheLikeButtonCountsOneLikeNotAlsoOneForTheContentBehindIt)
{
    auto* screen = listenerRoom();
    const qint64 start = screen->likeNumber();
    h->tap(screen->clikLikeView());
    EXPECT_EQ(screen->likeNumber(), start + 1);
    EXPECT_EQ(screen->clikLikeView()->heartArray().size(), 1);
}

// What a listener of a live on air sees: a full comment list and two gifts
// in the strip leave the card's avatar, title and name as they were, to the
// pixel, and strip, list and card never overlap. The taller screens keep
// the strip as drawn, two rows 12 above the list; the short ones show one
// row, on a 480-point screen with the list giving way below it until the
// gifts have gone. The like area keeps its taps where the strip reaches
// over it. (Before the start the rows also keep clear of the start time:
// LiveRoomStartTimeTest.)
TEST_F(RoomCommentsTest, CommentsAndGiftsNeverCoverTheCardOrEachOther)
{
    // Every screen size under test: two short ones, where the strip shows one row, and two taller
    // ones, where it shows two.
    for (const char* screenName : {"320x480@2", "320x568@2", "375x667@2", "414x736@3"}) {
        SCOPED_TRACE(screenName);
        h = std::make_unique<bltest::ScreenHarness>(QString::fromLatin1(screenName));
        const double screenHeight = platform::mainScreenBounds().height();
        BLLiveViewController* screen = listenerRoom(BLRoom::Living);
        settle(2000ms); // toasts gone
        auto* card = h->child<BLLiveInfomationView>(QStringLiteral("infoView"));
        ASSERT_NE(card, nullptr);
        // A view's rectangle in window coordinates, found by mapping its origin.
        const auto onScreen = [&](QWidget* view) { return QRect(view->mapTo(&h->window(), QPoint()), view->size()); };
        const QRect cardParts = onScreen(card->mainAvatarView()) | onScreen(card->introduceLabel())
                                | onScreen(card->nameLabel());
        // Grabs the window and crops the card parts in device pixels. On a 3x screen a 10 by 10
        // point rectangle becomes 30 by 30 pixels.
        const auto cardPixels = [&] {
            const QImage grab = h->window().grab().toImage();
            const double scale = grab.devicePixelRatio();
            return grab.copy(QRect(cardParts.topLeft() * scale, cardParts.size() * scale));
        };
        const QImage before = cardPixels();
        // The list's place before any comment or gift, kept for comparison afterwards.
        const QRect listAlone = onScreen(table());

        // Twelve comments are enough to fill the list on every size.
        for (int i = 0; i < 12; ++i)
            deliverComment(9, QStringLiteral("第%1条评论，主播好").arg(i));
        BLGoods gift;
        gift.setName(QStringLiteral("咖啡"));
        gift.setSender(hostUser());
        screen->receiveGiftView()->receiveGift(gift);
        screen->receiveGiftView()->receiveGift(gift);
        settle(600ms);
        ASSERT_GE(table()->numberOfRowsInSection(0), 12);

        const QRect list = onScreen(table());
        const QRect strip = onScreen(screen->receiveGiftView());
        EXPECT_FALSE(list.intersects(cardParts)) << "the comment list";
        EXPECT_FALSE(strip.intersects(cardParts)) << "the gift strip";
        EXPECT_FALSE(strip.intersects(list)) << "the gift strip and the list";
        EXPECT_EQ(cardPixels(), before) << "the card looks the same with comments and gifts";
        EXPECT_EQ(strip.width(), 248);
        // QRect's bottom is its last row, so bottom + 1 is the first row below it, and 12 more
        // reach the list's top.
        EXPECT_EQ(strip.bottom() + 1 + 12, list.top()) << "the strip 12 above the list";
        // Screens up to 568 points high show one 52-point row, the taller ones two rows, 104
        // points.
        EXPECT_EQ(strip.height(), screenHeight <= 568 ? 52 : 104);
        if (screenHeight == 480)
            EXPECT_EQ(strip.top(), cardParts.bottom() + 1 + 7) << "the row starts 7 points below the name";
        else
            EXPECT_EQ(list, listAlone) << "the list stays where it was";
        h->grab(QStringLiteral("room-listener-comments-gifts-") + QString::fromLatin1(screenName).section('@', 0, 0));

        // Where the strip, or on the short screens the card's frame, lies
        // over the like area, a listener's tap there likes.
        const QRect likeArea = onScreen(screen->clikLikeView());
        // The part of the card's frame over the like area, kept below the name, so that the tap
        // misses the avatar, title and name.
        QRect overCard = onScreen(card) & likeArea;
        overCard.setTop(std::max(overCard.top(), cardParts.bottom() + 1));
        // On sizes where neither overlap exists, both rectangles are empty and nothing is tapped.
        for (const QRect& shared : {strip & likeArea, overCard}) {
            if (shared.isEmpty())
                continue;
            const qint64 likes = screen->likeNumber();
            const qsizetype hearts = screen->clikLikeView()->heartArray().size();
            h->tapAt(QRectF(shared).center());
            EXPECT_EQ(screen->likeNumber(), likes + 1) << "a tap over the like area likes";
            EXPECT_EQ(screen->clikLikeView()->heartArray().size(), hearts + 1);
        }

        // Twice the drop time plus 100 ms, one drop time for each of the two gifts.
        settle(std::chrono::milliseconds(int(2 * BLReceiveGiftView::kDropSeconds * 1000) + 100));
        EXPECT_TRUE(screen->receiveGiftView()->isHidden());
        EXPECT_EQ(onScreen(table()), listAlone) << "the list has its place back once the gifts are gone";
        m_peer.reset();
        h.reset();
        settle();
    }
}

// The lines of the list's rows that its top edge, or the hidden strip's
// end, cuts through: the list shows whole lines only.
int cutLines(platform::TableView* list, const QList<BLMessage>& lines)
{
    // The mask's top is where the list starts showing. With no mask, everything from 0 shows.
    const double shownTop = list->mask().isEmpty() ? 0 : list->mask().boundingRect().top();
    const double offset = list->contentOffset().y();
    const double lineHeight = BLLiveCommentCell::lineHeight();
    int cut = 0;
    for (const platform::IndexPath& path : list->indexPathsForVisibleRows()) {
        // Row rectangles are in content coordinates, so they are shifted by the scroll offset into
        // the view's own.
        const QRectF row = list->rectForRowAtIndexPath(path).translated(0, -offset);
        // Text rows are split into bands of one line height, ending before the space below the
        // text. Any other row counts as a single band.
        const bool text = lines.value(path.row).showType == 0;
        const double step = text ? lineHeight : row.height();
        const double end = text ? row.bottom() - BLLiveCommentCell::kSpaceBelow : row.bottom();
        // The 0.5 margin keeps a rounding sliver at the end from counting as one more line.
        for (double top = row.top(); top + 0.5 < end; top += step) {
            // A line is cut when the shown top lies strictly inside its band. For example, a band
            // from -10 to 8 with the top at 0 is cut, while a top exactly at -10 or 8 is not.
            if (top < shownTop && shownTop < top + step)
                ++cut;
        }
    }
    return cut;
}

// On a 480-point screen the list of a live on air is 36 points high while
// a gift shows: its top edge would cut the newest line's first half, or the
// bottom of an older line. Each case's newest line differs; the list hides
// what it would cut, and shows the newest line's end.
TEST_F(RoomCommentsTest, AShortListShowsWholeLinesOnly)
{
    // The newest line takes two lines, one, or four (the wrapped text twice), so the cut would
    // fall at different places in each case.
    const QString wrapped = QStringLiteral("这条评论很长，要折成两行才放得下，主播你好");
    for (const QString& newest : {wrapped, QStringLiteral("短"), wrapped + wrapped}) {
        SCOPED_TRACE(newest.toStdString());
        h = std::make_unique<bltest::ScreenHarness>(QStringLiteral("320x480@2"));
        BLLiveViewController* screen = listenerRoom(BLRoom::Living);
        settle(2000ms);
        // Every third comment (0, 3 and 6) wraps, mixing row heights above the newest.
        for (int i = 0; i < 8; ++i)
            deliverComment(9, i % 3 ? QStringLiteral("第%1条").arg(i) : wrapped);
        deliverComment(10, newest);
        settle(600ms);
        EXPECT_EQ(cutLines(table(), screen->comments().messageArray()), 0) << "the list alone";

        BLGoods gift;
        gift.setName(QStringLiteral("咖啡"));
        gift.setSender(hostUser());
        screen->receiveGiftView()->receiveGift(gift);
        settle(600ms);
        // With one gift row, the list is only 36 points high on this screen.
        ASSERT_EQ(platform::frame(table()).height(), 36);
        EXPECT_EQ(cutLines(table(), screen->comments().messageArray()), 0) << "under the gift row";
        // The newest row in view coordinates. Its last line starts one line height above its
        // text's end.
        const QRectF last = table()->rectForRowAtIndexPath({0, table()->numberOfRowsInSection(0) - 1})
                                .translated(0, -table()->contentOffset().y());
        const double shownTop = table()->mask().isEmpty() ? 0 : table()->mask().boundingRect().top();
        EXPECT_LE(shownTop, last.bottom() - BLLiveCommentCell::kSpaceBelow - BLLiveCommentCell::lineHeight())
            << "the newest line's end shows";
        h->grab(QStringLiteral("room-listener-whole-lines-320x480"));

        // One gift leaves after one drop time, plus a 100 ms margin.
        settle(std::chrono::milliseconds(int(BLReceiveGiftView::kDropSeconds * 1000) + 100));
        ASSERT_TRUE(screen->receiveGiftView()->isHidden());
        EXPECT_EQ(cutLines(table(), screen->comments().messageArray()), 0) << "once the gift has gone";
        m_peer.reset();
        h.reset();
        settle();
    }
}

// Emoji in comments show in colour: each of these lines holds more
// coloured pixels than a line of plain text from the same sender.
TEST_F(RoomCommentsTest, EmojiInCommentsShowInColour)
{
    h = std::make_unique<bltest::ScreenHarness>(QStringLiteral("375x667@2"));
    listenerRoom();
    settle(2000ms);
    const QStringList emoji{QString::fromUtf8("😀"), QString::fromUtf8("👍"), QString::fromUtf8("🎉"),
                            QString::fromUtf8("🙂"), QString::fromUtf8("✈️")};
    // The coloured pixels of the newest line, on screen at the list's foot.
    const auto newestLine = [&](const QString& text) {
        deliverComment(9, text);
        settle(600ms);
        const QImage grab = h->window().grab().toImage();
        const double scale = grab.devicePixelRatio();
        const int row = table()->numberOfRowsInSection(0) - 1;
        const QRectF inTable = table()->rectForRowAtIndexPath({0, row});
        // The row's content rectangle is shifted by the scroll offset and mapped into the window,
        // then scaled to pixels below.
        const QRect shown(table()->mapTo(&h->window(), (inTable.topLeft() - table()->contentOffset()).toPoint()),
                          inTable.size().toSize());
        int count = 0;
        for (int y = int(shown.top() * scale); y <= int(shown.bottom() * scale); ++y)
            for (int x = int(shown.left() * scale); x <= int(shown.right() * scale); ++x) {
                const QColor c = grab.pixelColor(x, y);
                count += c.hsvSaturation() > 120 && c.value() > 120 ? 1 : 0;
            }
        return count;
    };
    // The count for a single plain character, which each emoji line must exceed.
    const int plain = newestLine(QStringLiteral("好"));
    for (const QString& one : emoji)
        EXPECT_GT(newestLine(QStringLiteral("好") + one), plain + 20) << one.toStdString();
    // All five together must add well over what one emoji adds.
    EXPECT_GT(newestLine(QString::fromUtf8("😀👍🎉🙂✈️")), plain + 100) << "all five in one comment";
    h->grab(QStringLiteral("room-comment-emoji-375"));
}

} // namespace roomtest
