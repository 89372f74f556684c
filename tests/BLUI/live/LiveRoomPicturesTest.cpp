// The room screen's pictures, introduction, follow and user pages: the
// host's board and pager with the 300, 301 and playback records they
// cause, the listener's picture pages and first-time tip, the
// introduction sheet and editor, the priced live's cancel panel, the follow
// button, and which taps open a user's page.
#include "LiveRoomFixture.h"

#include "BLUI/Live/BLCleanScreenTipView.h"
#include "BLUI/Live/BLLiveIntroduceView.h"
#include "BLUI/Live/BLLiveShowImagesView.h"
#include "BLUI/Live/BLLiveShowPictureView.h"
#include "BLUI/Live/BLLiveStateView.h"
#include "BLUI/Live/BLModifyIntroductionViewController.h"
#include "BLUI/Live/BLSelectPicturesViewController.h"
#include "BLUI/Profile/BLGuestViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/TextView.h"
#include "platform/ui/VisualEffectView.h"
#include "support/RoutedHttpServer.h"

namespace roomtest {

namespace {

// The board lists these three in order, and the pager shows them in the same order, so tests name
// a picture by its index.
const QStringList kPictures{QStringLiteral("https://127.0.0.1:1/a.jpg"), QStringLiteral("https://127.0.0.1:1/b.jpg"),
                            QStringLiteral("https://127.0.0.1:1/c.jpg")};

QByteArray pictureList()
{
    // The URLs are joined by `", "` inside the outer quotes, giving `{"picUrls": ["a", "b", "c"]}`
    // with the full URLs.
    return QStringLiteral(R"({"picUrls": ["%1"]})").arg(kPictures.join(QStringLiteral("\", \""))).toUtf8();
}

} // namespace

class RoomPicturesTest : public RoomTest {
protected:
    BLLiveViewController* openAsHost(qint64 state)
    {
        // The host's board answers with the three pictures. The room opens with its second
        // argument true only when it is live.
        api.answers["/room/queryBackgroundPics"] = bltest::CannedReply::envelope(200, QStringLiteral("ok"), pictureList());
        signIn(kHostUid);
        signInRealtime(kHostUid);
        return open(room(state, state == BLRoom::Living));
    }
    BLLiveViewController* openAsListener(bool follows = false, qint64 uid = kListenerUid)
    {
        // The follow query answers per the flag. The host's peer is made once and kept for the
        // test, so later listener opens reuse it.
        api.answers["/userrelation/isfollow"] = bltest::CannedReply::envelope(
            200, QStringLiteral("ok"), follows ? R"({"isFollow": true})" : R"({"isFollow": false})");
        if (!host)
            host = std::make_unique<Peer>();
        signIn(uid);
        return open(room(BLRoom::Living, false));
    }
    // The board opened, its list fetched; a tap on the picture.
    void tapBoardPicture(BLLiveViewController* screen, int index)
    {
        // Opening the board fetches its list, and the settle lets that reply arrive before the tap
        // looks up the cell.
        screen->selectImage();
        settle();
        auto* board = screen->selectPicturesViewController();
        ASSERT_TRUE(board);
        h->tap(board->collectionView()->cellForItemAtIndexPath({0, index}));
        settle();
    }
    // Each picture shown is also written through /message/writeMsg, so this counts those requests.
    int records() const { return int(api.paths.count(QStringLiteral("/message/writeMsg"))); }
    QJsonObject lastMessage(const QString& type) const
    {
        // The scan runs newest first and returns the latest message of that type, or an empty
        // object if none has been sent.
        for (auto it = messages->raw.crbegin(); it != messages->raw.crend(); ++it) {
            const QJsonObject object = QJsonDocument::fromJson(*it).object();
            if (object.value(QStringLiteral("t")).toString() == type)
                return object;
        }
        return {};
    }
    BLLiveIntroduceView* sheet() const { return h->child<BLLiveIntroduceView>("liveIntroduceView"); }

    // The host holding the room's chat group, so a listener's messages go out.
    std::unique_ptr<Peer> host;
};

TEST_F(RoomPicturesTest, BeforeTheLiveIsOnAirAPickedPictureOnlyToasts)
{
    auto* screen = openAsHost(BLRoom::NotStarted);
    tapBoardPicture(screen, 0);
    EXPECT_EQ(hud.lastToast(), QStringLiteral("开始直播后才能发图！"));
    EXPECT_TRUE(screen->showImagesView()->isHidden());
    EXPECT_TRUE(screen->selectPicturesViewController()->isShown()) << "the board stays";
    // A picture picked before the live starts is neither shown nor announced to the room.
    EXPECT_EQ(messages->count("300"), 0);
}

TEST_F(RoomPicturesTest, APickedPictureGoesFullScreenAndIsAnnouncedAndRecordedOnce)
{
    auto* screen = openAsHost(BLRoom::Living);
    tapBoardPicture(screen, 1);
    EXPECT_FALSE(screen->showImagesView()->isHidden());
    EXPECT_FALSE(screen->selectPicturesViewController()->isShown());
    // The info card is either gone or hidden behind the full-screen picture.
    EXPECT_TRUE(h->child<QWidget>("infoView") == nullptr || !h->child<QWidget>("infoView")->isVisible());
    EXPECT_TRUE(h->child<QWidget>("backgorundImage")->isHidden());
    EXPECT_EQ(messages->countAfterWaiting("300", 1), 1);
    EXPECT_EQ(lastMessage("300").value("c").toObject().value("imageUrl").toString(), kPictures[1]);
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(screen->backImageUrl(), kPictures[1]);

    // A swipe to the next page: one more of each.
    auto* pager = screen->showImagesView()->collectionView();
    // On a 375-point screen, an offset of 2 × 375 is the third page. The callback is called
    // directly, as the end of a swipe would call it, and it announces and records kPictures[2].
    pager->setContentOffset(QPointF(2 * 375.0, 0));
    screen->showImagesView()->scrollViewDidEndDecelerating(pager);
    settle();
    EXPECT_EQ(messages->countAfterWaiting("300", 2), 2);
    EXPECT_EQ(records(), 2);
    EXPECT_EQ(screen->backImageUrl(), kPictures[2]);
}

TEST_F(RoomPicturesTest, DeletingAnotherPictureKeepsTheShownOneWithoutA301)
{
    auto* screen = openAsHost(BLRoom::Living);
    tapBoardPicture(screen, 2);
    // kPictures[2] is on screen and kPictures[0] is deleted. The list becomes b, c, so the shown
    // picture moves to index 1 without closing.
    screen->selectPicturesViewController()->deleteImage(screen->selectPicturesViewController()->picURLArray().at(0));
    settle();
    EXPECT_EQ(messages->count("301"), 0);
    EXPECT_FALSE(screen->showImagesView()->isHidden());
    EXPECT_EQ(screen->showImagesView()->currentIndex(), 1);
    EXPECT_EQ(screen->backImageUrl(), kPictures[2]);
}

TEST_F(RoomPicturesTest, DeletingTheShownPictureClosesItForEveryone)
{
    auto* screen = openAsHost(BLRoom::Living);
    tapBoardPicture(screen, 1);
    // The picture on screen, index 1, is the one deleted.
    screen->selectPicturesViewController()->deleteImage(screen->selectPicturesViewController()->picURLArray().at(1));
    settle();
    EXPECT_EQ(messages->countAfterWaiting("301", 1), 1);
    EXPECT_TRUE(screen->showImagesView()->isHidden());
    EXPECT_FALSE(h->child<QWidget>("backgorundImage")->isHidden());
    EXPECT_TRUE(screen->backImageUrl().isEmpty()) << "a later listener is not sent the closed picture";
}

TEST_F(RoomPicturesTest, AListenerSeesTheHostsPictureOnTwoPagesUntilItIsClosed)
{
    auto* screen = openAsListener();
    platform::ScrollView* pages = screen->scrollView();
    const double width = 375;
    // Before any picture, the listener's pages are a single screen wide.
    EXPECT_EQ(pages->contentSize().width(), width);
    EXPECT_TRUE(screen->pictureView()->isHidden());

    screen->setBackImageWithUrl(kPictures[0]);
    settle();
    // A picture adds a page on the left. The offset and the controls move one width right, so the
    // listener still sees the controls and swipes left for the picture.
    EXPECT_EQ(pages->contentSize().width(), 2 * width);
    EXPECT_EQ(pages->contentOffset().x(), width) << "the controls stay where they were";
    EXPECT_EQ(platform::frame(h->child<QWidget>("mainContentView")).x(), width);
    EXPECT_FALSE(screen->pictureView()->isHidden());
    EXPECT_TRUE(pages->isScrollEnabled());
    EXPECT_TRUE(h->child<QWidget>("backgorundImage")->isHidden());

    pages->setContentOffset(QPointF(0, 0));
    screen->setBackImageWithUrl(kPictures[1]);
    settle();
    EXPECT_EQ(pages->contentSize().width(), 2 * width);
    // With the listener on the picture page, a new picture only swaps the image and leaves the
    // offset and page count as they were.
    EXPECT_EQ(pages->contentOffset().x(), 0) << "a second picture only swaps the picture";
    EXPECT_EQ(platform::imageURL(screen->pictureView()), kPictures[1]);

    screen->closeShowImage();
    settle();
    // Closing returns to one page at offset 0 with scrolling off, shows the backdrop again, and
    // removes the left page view.
    EXPECT_EQ(pages->contentSize().width(), width);
    EXPECT_EQ(pages->contentOffset().x(), 0);
    EXPECT_EQ(platform::frame(h->child<QWidget>("mainContentView")).x(), 0);
    EXPECT_TRUE(screen->pictureView()->isHidden());
    EXPECT_FALSE(pages->isScrollEnabled());
    EXPECT_FALSE(h->child<QWidget>("backgorundImage")->isHidden());
    EXPECT_EQ(h->child<QWidget>("leftViewOfScrollView"), nullptr);
}

TEST_F(RoomPicturesTest, TheHostsScreenIgnoresAListenersPictureCalls)
{
    auto* screen = openAsHost(BLRoom::Living);
    screen->setBackImageWithUrl(kPictures[0]);
    screen->closeShowImage();
    // The host's screen never creates the listener's picture view, so both calls do nothing.
    EXPECT_EQ(screen->pictureView(), nullptr);
    EXPECT_FALSE(h->child<QWidget>("backgorundImage")->isHidden());
}

TEST_F(RoomPicturesTest, TheTipShowsOncePerUserAboveTheCentreUntilThePagesMove)
{
    const struct {
        const char* screen;
        double height;
        double rise;
    } cases[] = {{"320x480@2", 480, 100}, {"320x568@2", 568, 120}, {"375x667@2", 667, 173}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        h = std::make_unique<bltest::ScreenHarness>(QString::fromLatin1(c.screen));
        // A user new to this device.
        auto* screen = openAsListener(false, 1000 + roomId() * 10 + qint64(c.height));
        screen->setBackImageWithUrl(kPictures[0]);
        settle();
        auto* tip = h->child<BLCleanScreenTipView>("cleanScreenTipView");
        ASSERT_TRUE(tip);
        EXPECT_TRUE(tip->isVisible());
        const QRectF frame = platform::frame(tip);
        EXPECT_EQ(frame.bottom(), c.height / 2 - c.rise);
        EXPECT_EQ(frame.left(), 0);
        EXPECT_EQ(frame.right(), platform::frame(screen->view()).width() - 74);
        EXPECT_EQ(frame.height(), 50);

        // Any scroll of the pages removes the tip.
        screen->scrollView()->setContentOffset(QPointF(100, 0));
        settle();
        EXPECT_EQ(h->child<BLCleanScreenTipView>("cleanScreenTipView"), nullptr) << "dropped by the move";

        screen->closeShowImage();
        screen->setBackImageWithUrl(kPictures[1]);
        settle();
        EXPECT_EQ(h->child<BLCleanScreenTipView>("cleanScreenTipView"), nullptr) << "once per user";
        h.reset();
    }
}

TEST_F(RoomPicturesTest, TheIntroductionSheetShowsTheRoomsTextAndTheHostEditsIt)
{
    // The update's answer carries the new introduction, the one the room should hold after saving.
    api.answers["/room/update"] = bltest::CannedReply::envelope(
        200, QStringLiteral("ok"),
        QStringLiteral(R"({"roomId": %1, "uid": %2, "status": 4, "introduce": "新的简介"})").arg(roomId()).arg(kHostUid).toUtf8());
    auto* screen = openAsHost(BLRoom::Living);
    screen->showIntroduceView();
    settle();
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->viewType(), 0);
    EXPECT_EQ(sheet()->closeButton()->currentTitle(), QStringLiteral("修改"));
    h->tap(sheet()->closeButton());
    settle();
    auto* editor = qobject_cast<BLModifyIntroductionViewController*>(h->navigationController()->topViewController());
    ASSERT_TRUE(editor);
    // The text typed has spaces at both ends; the room's introduction after saving reads without
    // them.
    h->type(editor->textView(), QStringLiteral(" 新的简介 "));
    h->tap(editor->saveButton());
    settle();
    EXPECT_EQ(h->navigationController()->topViewController(), screen);
    EXPECT_EQ(screen->room().introduce(), QStringLiteral("新的简介"));
    screen->showIntroduceView();
    settle();
    EXPECT_EQ(sheet()->textView()->text(), QStringLiteral("新的简介")) << "the next sheet shows it";
}

TEST_F(RoomPicturesTest, AListenersSheetOnlyCloses)
{
    auto* screen = openAsListener();
    screen->showIntroduceView();
    settle();
    ASSERT_TRUE(sheet());
    // A listener's sheet offers only "关闭", and tapping it removes the sheet without opening an
    // editor.
    EXPECT_EQ(sheet()->closeButton()->currentTitle(), QStringLiteral("关闭"));
    h->tap(sheet()->closeButton());
    settle();
    bltest::processEvents();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(h->navigationController()->topViewController(), screen);
}

TEST_F(RoomPicturesTest, ThePricedLivesCancelShowsTheClosingSheetAndCancelsNothing)
{
    signIn(kHostUid);
    signInRealtime(kHostUid);
    BLRoom priced = room(BLRoom::NotStarted, false);
    // Priced at 9.9, the room's cancel opens the closing sheet, type 2, instead of deleting the
    // room.
    priced.setPrice(9.9);
    auto* screen = open(priced);
    screen->clickCancelLive();
    settle();
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->viewType(), 2);
    EXPECT_EQ(sheet()->closeButton()->currentTitle(), QStringLiteral("关闭"));
    EXPECT_FALSE(roomPaths().contains(QStringLiteral("/room/delete")));
}

TEST_F(RoomPicturesTest, FollowingTheHostRemovesTheButtonAndTellsTheRoom)
{
    auto* screen = openAsListener();
    ASSERT_TRUE(screen->stateView()->hasFollowButton());
    hud.progressTexts.clear();
    // The follow shows a progress indicator at once, with empty text only, and hides it when the
    // reply arrives.
    screen->follow();
    EXPECT_TRUE(hud.progressShown);
    EXPECT_FALSE(hud.progressTexts.isEmpty());
    for (const QString& text : hud.progressTexts)
        EXPECT_TRUE(text.isEmpty()) << "without text";
    settle();
    EXPECT_FALSE(hud.progressShown);
    // A successful follow sends one 230 message to the room and removes the button.
    EXPECT_EQ(messages->countAfterWaiting("230", 1), 1);
    EXPECT_FALSE(screen->stateView()->hasFollowButton());
}

TEST_F(RoomPicturesTest, AFailedFollowShowsNothingAndKeepsTheButton)
{
    api.fail("/userrelation/follow", QStringLiteral("busy"));
    auto* screen = openAsListener();
    hud.toasts.clear();
    // A failed follow hides the indicator with no toast, keeps the button, and sends no 230.
    screen->follow();
    settle();
    EXPECT_FALSE(hud.progressShown);
    EXPECT_TRUE(hud.toasts.isEmpty());
    EXPECT_TRUE(screen->stateView()->hasFollowButton());
    EXPECT_EQ(messages->count("230"), 0);
}

TEST_F(RoomPicturesTest, AFollowerGetsNoButtonAndAUsersPageChangesIt)
{
    auto* screen = openAsListener(true);
    EXPECT_FALSE(screen->stateView()->hasFollowButton());
    // The slot is called by name, directly. False brings the button back at once; true removes it
    // again once the screen settles.
    QMetaObject::invokeMethod(screen, "updateFollowStateWithFollowd", Qt::DirectConnection, Q_ARG(bool, false));
    EXPECT_TRUE(screen->stateView()->hasFollowButton());
    QMetaObject::invokeMethod(screen, "updateFollowStateWithFollowd", Qt::DirectConnection, Q_ARG(bool, true));
    settle();
    EXPECT_FALSE(screen->stateView()->hasFollowButton());
}

TEST_F(RoomPicturesTest, UserPagesOpenFromAListenersScreenForOthersOnly)
{
    auto* screen = openAsListener(true);
    BLUser self;
    self.setUid(kListenerUid);
    // Taps on the listener's own user, from a user tap or from a comment, leave the room screen on
    // top.
    screen->clickUser(self);
    screen->commentCellDidSelectUser(kListenerUid);
    settle();
    EXPECT_EQ(h->navigationController()->topViewController(), screen) << "never the own page";
    // The host's avatar opens the host's page and reports the anchor-avatar event.
    h->tap(screen->stateView()->avatarButton());
    settle();
    EXPECT_EQ(topScreenName(), QStringLiteral("BLGuestViewController"));
    EXPECT_TRUE(events().contains(QStringLiteral("click_liveroom_anchoravatar")));
    h->navigationController()->popViewController(false);
    settle();
    // A comment by another user, uid 99, opens that user's page.
    screen->commentCellDidSelectUser(99);
    settle();
    EXPECT_EQ(topScreenName(), QStringLiteral("BLGuestViewController"));
}

TEST_F(RoomPicturesTest, TheHostsScreenOpensNoUserPages)
{
    auto* screen = openAsHost(BLRoom::Living);
    BLUser other;
    other.setUid(99);
    screen->clickUser(other);
    screen->clickHeadImageWithUser(other);
    screen->commentCellDidSelectUser(99);
    settle();
    EXPECT_EQ(h->navigationController()->topViewController(), screen);
    // The host's screen sends no follow query at all.
    EXPECT_EQ(api.paths.count(QStringLiteral("/userrelation/isfollow")), 0) << "the host asks nothing about following";
}

} // namespace roomtest

namespace roomtest {

TEST_F(RoomPicturesTest, TheToolBarsEntriesReportThenOpenTheirViews)
{
    auto* screen = openAsHost(BLRoom::Living);
    BLClick::client().clear();
    // Toolbar index 1 opens the picture board, 2 the introduction sheet in the host's type 0, and
    // 3 the share view. Each tap reports its event first, and the three events arrive in tap
    // order. The board is hidden before the next tap.
    screen->itemClickedAtIndex(1, nullptr);
    settle();
    EXPECT_TRUE(screen->selectPicturesViewController()->isShown());
    screen->selectPicturesViewController()->hide();
    screen->itemClickedAtIndex(2, nullptr);
    settle();
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->viewType(), 0);
    screen->itemClickedAtIndex(3, nullptr);
    settle();
    EXPECT_TRUE(h->child<QWidget>("shareView"));
    EXPECT_EQ(clickEvents(), (QStringList{"click_liveroom_pictrue", "click_liveroom_modifyintro", "click_liveroom_share"}));
}

// The message entry is the bar's leftmost button; a finger on it, for either
// role, reports the chat event and opens the comment input.
TEST_F(RoomPicturesTest, TheMessageEntryReportsTheChatAndOpensTheCommentInputForBothRoles)
{
    for (const bool asHost : {true, false}) {
        SCOPED_TRACE(asHost ? "host" : "listener");
        if (asHost)
            openAsHost(BLRoom::Living);
        else
            openAsListener();
        platform::Button* entry = nullptr;
        // The message entry is found by its image among the visible buttons; if several match, the
        // last one found is used.
        for (auto* button : h->window().findChildren<platform::Button*>())
            if (button->isVisible() && button->imageName(platform::Button::Normal) == "icon_bro_connect_msgsnd_n")
                entry = button;
        ASSERT_TRUE(entry);
        auto* input = h->child<platform::TextView>(QStringLiteral("textView"));
        ASSERT_TRUE(input);
        EXPECT_FALSE(input->isVisible());
        BLClick::client().clear();
        h->tap(entry);
        settle();
        EXPECT_EQ(clickEvents(), QStringList{"click_liveroom_chat"});
        EXPECT_TRUE(input->isVisible());
        // Each role gets a fresh harness, so the host's room is gone before the listener's opens.
        h.reset();
        settle();
    }
}

TEST_F(RoomPicturesTest, AListenerShowsAndClosesTheHostsPictureFromTheRoomsMessages)
{
    auto* screen = openAsListener(true);
    BLClick::client().clear();
    screen->itemClickedAtIndex(2, nullptr);
    settle();
    ASSERT_TRUE(sheet());
    // For a listener, toolbar index 2 opens the sheet in type 1 and reports the show-intro event
    // instead of the modify event.
    EXPECT_EQ(sheet()->viewType(), 1);
    EXPECT_EQ(clickEvents(), QStringList{"click_liveroom_showintro"});

    // The message is built as the host would send it, with the host's uid and name, and goes out
    // through the host peer's group conversation. The wait lets the fake deliver it before the
    // test checks.
    const auto send = [this](qint32 type, const std::optional<QJsonValue>& content) {
        sdk::im::Message message;
        message.elements.append(sdk::im::Element::makeCustom(
            BLRoomMessage::build(type, {QString::number(kHostUid), QStringLiteral("主播"), QString()}, content)));
        host->client->getConversation(sdk::im::ConversationType::Group, QString::number(roomId()))
            ->sendMessage(message, [](const sdk::im::Message&) {}, [](int, const QString&) {});
        host->client->waitIdle();
    };
    send(BLRoomMessageTypeShowPicture, QJsonObject{{"imageUrl", kPictures[0]}});
    EXPECT_TRUE(bltest::waitUntil([&] { return !screen->pictureView()->isHidden(); }));
    EXPECT_EQ(platform::imageURL(screen->pictureView()), kPictures[0]);
    send(BLRoomMessageTypeClosePicture, std::nullopt);
    EXPECT_TRUE(bltest::waitUntil([&] { return screen->pictureView()->isHidden(); }));
    // Closing the picture also returns the pages to offset 0.
    EXPECT_EQ(screen->scrollView()->contentOffset().x(), 0);
}

TEST_F(RoomPicturesTest, AFollowStillOnItsWayWhenTheRoomGoesLeavesNoIndicator)
{
    // A reply that never comes keeps the follow in progress, with its indicator up.
    bltest::CannedReply never;
    never.hang = true;
    api.answers["/userrelation/follow"] = never;
    auto* screen = openAsListener();
    screen->follow();
    ASSERT_TRUE(hud.progressShown);
    // The router replaces the room (a push, a link): the screen goes.
    h->navigationController()->setViewControllers({new BLViewController}, false);
    settle();
    EXPECT_FALSE(hud.progressShown) << "the touch-blocking indicator went with its screen";
}

// The room's backdrop is the host's avatar, blurred. With a picture on
// screen it is hidden, and no blurred copy of it stays behind the picture
// (here one that does not load, so the screen behind it shows).
TEST_F(RoomPicturesTest, NoBlurredAvatarStaysBehindTheHostsPicture)
{
    bltest::RoutedHttpServer images;
    // A plain magenta avatar, so its blurred copy stands out by its high saturation.
    images.route(QStringLiteral("/avatar.png"), {200, "image/png", bltest::solidPng(QSize(300, 300), Qt::magenta)});
    api.answers["/room/queryBackgroundPics"] = bltest::CannedReply::envelope(200, QStringLiteral("ok"), pictureList());
    signIn(kHostUid);
    signInRealtime(kHostUid);
    BLUser host = hostUser();
    host.setHeadImageURL(images.url(QStringLiteral("/avatar.png")));
    auto* screen = open(room(BLRoom::Living, true), true, host);
    auto* blur = h->window().findChild<platform::VisualEffectView*>();
    ASSERT_NE(blur, nullptr);
    // What the host sees below the card, where nothing stands in front.
    const auto tintBelowCard = [&] {
        const QImage grab = h->window().grab().toImage();
        const double scale = grab.devicePixelRatio();
        return grab.pixelColor(int(187 * scale), int(420 * scale)).hsvSaturation();
    };
    // The screen keeps the avatar in the load's own answer, which may come
    // a turn of the event loop after the view shows it.
    ASSERT_TRUE(bltest::waitUntil([&] { return platform::imageURL(h->child("backgorundImage")) == images.url("/avatar.png")
                                               && !h->child<platform::ImageView>("backgorundImage")->image().isPlaceholder()
                                               && !screen->bgImage().isNull(); }));
    EXPECT_EQ(screen->bgImage(), h->child<platform::ImageView>("backgorundImage")->image().image())
        << "the loaded avatar is kept";
    // The blurred copy is made on the next paints, later on a loaded machine.
    bltest::waitUntil([&] { return tintBelowCard() > 100; }, std::chrono::seconds(5));
    ASSERT_GT(tintBelowCard(), 100) << "the blurred avatar behind the room";

    // A fixed 100 ms wait, with no condition, before the backdrop count is read.
    bltest::waitUntil([&] { return false; }, std::chrono::milliseconds(100)); // the copy settles
    const int copies = blur->backdropCount();
    // Showing the pictures, with index 1 on screen, hides the backdrop at once. The wait below
    // lets the blur redraw, shown by its backdrop count going up, before the colour is read.
    screen->showImages(BLSelectPictureViewModel::parseWithSelectImageArray(QJsonArray::fromStringList(kPictures)), 1);
    ASSERT_TRUE(h->child("backgorundImage")->isHidden());
    bltest::waitUntil([&] { return blur->backdropCount() > copies; }, std::chrono::seconds(1));
    EXPECT_LT(tintBelowCard(), 30) << "no blurred avatar behind the picture";
    h->grab(QStringLiteral("room-host-picture-backdrop-375"));
}

} // namespace roomtest
