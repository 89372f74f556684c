#pragma once
// The live room of one live, for its host or a listener. The host publishes
// the room audio, starts a scheduled live (a 3-2-1 count-down, then the
// audio room) and ends it; a listener hears the host. Entering and the room
// messages are the room flow's (realtime/BLLiveRoomFlow); the screen shows
// what the flow reports and decides how the screen is left.
//
//     auto* room = new BLLiveViewController(liveRoom, host);   // host may be absent
//     room->setIsPush(true);            // leaving pops to the root, else dismisses
//     room->setCloseBlock([] { ... });  // run instead of either
//
// The state is split by concern into parts the screen owns, each the
// delegate of its own views: comments (BLLiveComments: the input, the list
// and its lines), likes (BLLiveLikes), gifts (BLLiveGifts: the panel, the
// strip, the balance and the diamonds), pictures (BLLivePictures) and
// online users (BLLiveOnline). The screen is the flow's delegate and routes
// each room message code to its part (+Receive.cpp); the room's operations
// stay here, as one-line forwards where a part does the work.
// BLLiveViewController+Views.cpp builds the views (in the order in which
// they stack, asking each part for its own), +Enter.cpp signs in, enters
// and starts, +Online.cpp ticks, +Actions.cpp has the tool bar's entries,
// follow and user pages, +Leave.cpp closes, ends, cancels and closes down.
//
// Lifetime and threads: main thread. From load until it closes down the
// screen keeps the idle timer off, observes the application's activation
// and the end of the login, and listens to the real-time managers through
// its flow. Delayed work (the 3 s sign-in or entry after a count-down) is
// cancelled when it closes down; closing down happens once, at the latest
// in the destructor. Outgoing room messages go through the flow's sender
// (realtime/BLLiveRoomSender), whose queued tasks send nothing once the
// flow is gone.
#include "BLUI/Common/BLFollowButtonRequests.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Shell/BLLiveRoomScreen.h"

#include "BLBusiness/Models/BLLiveEnd.h"
#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Models/BLUser.h"
#include "BLBusiness/Services/BLLiveService.h"
#include "BLUI/Live/BLClikLikeView.h"
#include "BLUI/Live/BLLiveLikes.h"
#include "BLUI/Live/BLCountDownView.h"
#include "BLUI/Live/BLLiveComments.h"
#include "BLUI/Live/BLLiveOnline.h"
#include "BLUI/Live/BLLiveAlertView.h"
#include "BLUI/Live/BLLiveInfomationView.h"
#include "BLUI/Live/BLLiveInfomationViewDelegate.h"
#include "BLUI/Live/BLLiveLabel.h"
#include "BLBusiness/Services/BLFriendService.h"
#include "BLUI/Live/BLCleanScreenTipView.h"
#include "BLUI/Live/BLLiveShowImagesView.h"
#include "BLUI/Live/BLLivePictures.h"
#include "BLUI/Live/BLLiveShowPictureView.h"
#include "BLUI/Live/BLSelectPicturesViewController.h"
#include "BLUI/Live/BLLiveStateView.h"
#include "BLUI/Live/BLLiveToolBar.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "BLUI/Live/BLLiveToolBarDelegate.h"
#include "BLUI/Live/BLReceiveGiftView.h"
#include "BLUI/Live/BLSendGiftView.h"
#include "BLUI/Live/BLLiveGifts.h"
#include "platform/NotificationCenter.h"
#include "platform/ScheduledTask.h"
#include "realtime/BLLiveRoomFlowDelegate.h"

#include <QImage>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Timer;
class TextView;
struct TextRange;
} // namespace platform

class BLLiveRoomBackend;
class BLLiveRoomFlow;

class BLLiveViewController : public BLViewController,
                             public BLLiveRoomFlowDelegate,
                             public BLLiveToolBarDelegate,
                             public BLLiveInfomationViewDelegate,
                             public BLLiveRoomScreen {
    Q_OBJECT
public:
    static constexpr double kStateTimerSeconds = 0.5;
    static constexpr double kCountDownSeconds = 3.0;
    static constexpr double kCloseButtonSide = 44;
    static constexpr double kCloseButtonTop = 20;
    static constexpr double kCountDownSide = 164;

    BLLiveViewController(const BLRoom& room, const std::optional<BLUser>& anchor);
    ~BLLiveViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    const BLRoom& room() const { return m_room; }
    const std::optional<BLUser>& anchor() const { return m_anchor; }
    bool isAnchor() const { return m_isAnchor; }

    bool isPush() const { return m_isPush; }
    void setIsPush(bool isPush) { m_isPush = isPush; }
    // Run on leaving instead of popping or dismissing.
    const std::function<void()>& closeBlock() const { return m_closeBlock; }
    void setCloseBlock(std::function<void()> closeBlock) { m_closeBlock = std::move(closeBlock); }

    // Leaves the audio room and the chat group and stops listening to the
    // real-time managers (a page that finds this screen stale calls it).
    void removeSDKDelegate();
    // BLLiveRoomScreen: the router's one-room rule.
    qint64 liveRoomID() const override { return m_room.roomID(); }
    bool isHostingOnAir() const override;
    void leaveLiveRoom() override;

    // The 0.5 s state timer, made once after the first successful entry.
    bool isStateTimerRunning() const;
    bool avRoomClosed() const { return m_avRoomClosed; }
    bool isClosedDown() const { return m_closedDown; }
    BLLiveRoomFlow* flow() const { return m_flow.get(); }

    // BLLiveInfomationViewDelegate
    void contentViewClick() override;
    void clickCancelLive() override;
    void startLive() override;
    // BLLiveToolBarDelegate: each entry's action comes with its feature.
    void itemClickedAtIndex(int index, platform::Button* sender) override;

    // ---- Room messages (+Receive), comments and likes ----
    // Every message goes out through the flow's one sender, in call order.
    void sendText(const QString& text) { m_comments->sendText(text); }
    void sendMessage(qint32 type, const std::optional<QJsonValue>& content = std::nullopt);
    // The comments: the input, the list and its lines.
    BLLiveComments& comments() const { return *m_comments; }
    void addMessage(const BLMessage& message) { m_comments->addMessage(message); }
    // The likes: the like area, the count and its label.
    BLLiveLikes& likes() const { return *m_likes; }
    qint64 likeNumber() const { return m_likes->likeNumber(); }
    BLClikLikeView* clikLikeView() const { return m_likes->clikLikeView(); }
    // The last picture the host showed, announced to later listeners.
    // The host's avatar as the room's background loaded it (null until then).
    const QImage& bgImage() const { return m_bgImage; }
    const QString& backImageUrl() const { return m_pictures->backImageUrl(); }
    void setBackImageUrl(const QString& url) { m_pictures->setBackImageUrl(url); }
    void showTextView() { m_comments->showTextView(); }
    void resetSubviewState();
    void likeViewCliked() { m_likes->likeViewCliked(); }
    // A tapped name in the list.
    void commentCell(BLLiveCommentCell* cell, qint64 didSelectUser) { m_comments->commentCell(cell, didSelectUser); }

    // The newest room screen that has not closed down (automation).
    static BLLiveViewController* newest();

    // ---- Online users and the speaking ring (+Online) ----
    // One tick of the state timer: online users, comment list, ring.
    void timeToCheakState();
    // The online users part: the count and the strip.
    BLLiveOnline& online() const { return *m_online; }
    const QList<BLUser>& onlineUserArray() const { return m_online->onlineUserArray(); }
    bool needToReloadUser() const { return m_online->needToReloadUser(); }
    // The listener's page; views that take a sideways drag lock it.
    platform::ScrollView* scrollView() const { return m_scrollView; }
    void clickHeadImageWithUser(const BLUser& user) { m_online->clickHeadImageWithUser(user); }
    // "%@人" of the members but the host.
    static QString onlineCountText(int members) { return BLLiveOnline::onlineCountText(members); }
    // A level that turns the ring (strictly above 35.0).
    static bool isSpeaking(double level);
    // ---- Pictures, tool-bar actions, introduction, follow, user pages ----
    // (the pictures part, +Actions.cpp)
    // The pictures part: the host's board (tool-bar entry 1) and pager, a
    // listener's side of 300 and 301.
    BLLivePictures& pictures() const { return *m_pictures; }
    void selectImage() { m_pictures->selectImage(); }
    void showImages(const QList<BLSelectPictureViewModel>& list, long index) { m_pictures->showImages(list, index); }
    void deleteImageAtIndex(long index, const QList<BLSelectPictureViewModel>& list)
    {
        m_pictures->deleteImageAtIndex(index, list);
    }
    void sendImageWithUrl(const QString& url) { m_pictures->sendImageWithUrl(url); }
    void clikeImageWithPicModel(const BLSelectPictureViewModel& picture) { m_pictures->clikeImageWithPicModel(picture); }
    void recordPictureOperation(const QString& url) { m_pictures->recordPictureOperation(url); }
    void setBackImageWithUrl(const QString& url) { m_pictures->setBackImageWithUrl(url); }
    void closeShowImage() { m_pictures->closeShowImage(); }
    BLCleanScreenTipView* cleanScreenTipView() { return m_pictures->cleanScreenTipView(); }
    void setBackgroundImages(const QList<BLSelectPictureViewModel>& imageArray)
    {
        m_pictures->setBackgroundImages(imageArray);
    }
    // The tool bar's host entry 1 and entries 2 and 3: the event, then
    // the action.
    void toolBarPictureTapped();
    void toolBarIntroductionTapped();
    void toolBarShareTapped();
    void showIntroduceView();
    void showShareView();
    // Follow, from the state view's button and from a user's page.
    void follow();
    Q_INVOKABLE void updateFollowStateWithFollowd(bool followd);
    // User pages: a listener's screen only, never the own page.
    void clickUser(const BLUser& user) override;
    void commentCellDidSelectUser(qint64 uid);
    void clickSubUserByAnchor(const BLUser& user) override;
    void showSelectMusicView();

    BLSelectPicturesViewController* selectPicturesViewController() const
    {
        return m_pictures->selectPicturesViewController();
    }
    BLLiveShowImagesView* showImagesView() const { return m_pictures->showImagesView(); }
    BLLiveShowPictureView* pictureView() const { return m_pictures->pictureView(); }
    BLLiveStateView* stateView() const { return m_stateView; }
    BLLiveToolBar* toolBar() const { return m_toolBar; }

    // ---- Gifts: the part owns the panel, the strip and the diamonds ----
    BLLiveGifts& gifts() const { return *m_gifts; }
    void getGifts() { m_gifts->getGifts(); }
    void giftItemClicked() { m_gifts->giftItemClicked(); }
    void showSendGiftView() { m_gifts->showSendGiftView(); }
    void showeSendGiftViewWithRequest() { m_gifts->showeSendGiftViewWithRequest(); }
    void sendButtonClikedWithGift(const BLGoods& gift) { m_gifts->sendButtonClikedWithGift(gift); }
    void goToChargeView() { m_gifts->goToChargeView(); }
    void updateDimondNumber(qint64 count) { m_gifts->updateDimondNumber(count); }
    qint64 diamondNumber() const { return m_gifts->diamondNumber(); }
    BLSendGiftView* giftView() const { return m_gifts->giftView(); }
    BLReceiveGiftView* receiveGiftView() const { return m_gifts->receiveGiftView(); }

protected:
    // BLLiveRoomFlowDelegate
    void loginLiveSDKFailed(int code) override;
    void enterChatRoomComplete(int code, bool hostAbsent) override;
    void anchorAbsent() override;
    void enterRoomFailed(int code) override;
    void enterRoomSucceed() override;
    void liveStarted() override;
    void liveOnAir() override;
    void startLiveFailed(const QString& message) override;
    void receivedRoomMessage(const BMIMMessage& received, const BLRoomMessage::Verdict& verdict) override;
    void droppedRoomMessage(const BMIMMessage& received, const BLRoomMessage::Verdict& verdict) override;
    void receivedTextMessage(const BMIMMessage& received) override;
    void receivedSystemMessage(const BMIMMessage& received) override;
    void endpointsUpdateInfo(qint32 eventId) override;
    void roomEnded(const QString& by) override;
    void loginEnded(const QString& reason) override;
    void audioRoomExited(int code) override;

private:
    void makeParts();
    // Views (+Views.cpp).
    void setupViews();
    void setupBackground();
    void setupListenerPages();
    void setupRoomContent(QWidget* parent);
    void setupStateView(QWidget* parent, const BLUser& host);
    void setupStartTimeLabel(QWidget* parent);
    void offerStartAgain();
    void setCloseButton();
    void keepCardClear();
    static double belowCardName();
    void placeCommentsBelowGifts(bool giftsShown);
    void keepStartTimeClear(BLLiveLabel* startTime);
    void placeGiftStrip(BLLiveLabel* startTime);
    QString stateTitle() const;

    // Entering and starting (+Enter.cpp).
    void startSignIn();
    void loginLiveSDK();
    void clickStartButtonaction();
    void showCountDown();
    void enterAudioRoomLater();
    void createTimer();
    void applicationBecomeActive();
    void observeNotifications();

    // Leaving (+Leave.cpp).
    void closeButtonTapped();
    // Out of the rooms as the role and state ask: the host of a live that
    // has not started keeps its chat group.
    void leaveRooms();
    void anchorExitLive();
    void showCancelLiveView();
    void endRoom();
    bool askToLeave();
    bool leaveAnswered();
    void tokenErrorAction();
    void leaveKeepingChatGroup();
    void liveVCWillClosed();
    void close();
    void showLiveFinishViewController(const BLLiveEnd& liveEnd);
    BLLiveAlertView* showAlert(const QString& imageName, const QString& message,
                               std::function<void(BLLiveAlertView*, int)> handler);

    // ---- Room messages (+Receive) and the likes and comments parts ----
    void dealIMCustomMessage(const BLRoomMessage::Verdict& verdict);
    void receivedEnterRoom(const BLMessage& message);
    void receivedComment(const BLRoomMessage::Verdict& verdict);
    // The likes part's own work, by its room names.
    void setupLikeView(QWidget* parent) { m_likes->setupLikeView(parent); }
    void sendClickLike() { m_likes->sendClickLike(); }
    void showAlikeView() { m_likes->showAlikeView(); }
    void showAlikeViewInterval(qint64 intervalMs) { m_likes->showAlikeViewInterval(intervalMs); }
    void startLikeViewAnimation() { m_likes->startLikeViewAnimation(); }
    void updateLikeNumber(qint64 number) { m_likes->updateLikeNumber(number); }
    // The comments part's own work, by its room names.
    void setUptextView(QWidget* parent) { m_comments->setUptextView(parent); }
    bool textViewShouldChangeTextInRange(platform::TextView* input, const platform::TextRange& range,
                                         const QString& replacement)
    {
        return m_comments->textViewShouldChangeTextInRange(input, range, replacement);
    }
    void textViewDidChange(platform::TextView* input) { m_comments->textViewDidChange(input); }
    void clearTextView() { m_comments->clearTextView(); }
    void keyboardWillShow(const platform::Notification& note) { m_comments->keyboardWillShow(note); }
    void keyboardWillHide(const platform::Notification& note) { m_comments->keyboardWillHide(note); }
    void moveTextViewWithKeyBordHeight(double height, double duration)
    {
        m_comments->moveTextViewWithKeyBordHeight(height, duration);
    }
    void setupCommentTableView(QWidget* parent) { m_comments->setupCommentTableView(parent); }
    void reloadCommentTableView() { m_comments->reloadCommentTableView(); }
    void scrollToBottomAnimated(bool animated) { m_comments->scrollToBottomAnimated(animated); }
    // The online users part's own work, by its room names.
    void setupOnlineUserView(QWidget* parent);
    void reloadOnlinUsers() { m_online->reloadOnlinUsers(); }
    void getOnlineUser() { m_online->getOnlineUser(); }
    void getOnlineNum() { m_online->getOnlineNum(); }
    void getMember() { m_online->getMember(); }
    void getAnchorSpeakingState();

    BLRoom m_room;
    std::optional<BLUser> m_anchor;
    bool m_isAnchor = false;
    bool m_isPush = false;
    std::function<void()> m_closeBlock;

    QPointer<BLLiveService> m_liveService;
    std::unique_ptr<BLLiveRoomBackend> m_backend;
    std::unique_ptr<BLLiveRoomFlow> m_flow;
    // The parts, each the owner of its state; they go before the flow.
    std::unique_ptr<BLLiveComments> m_comments;
    std::unique_ptr<BLLiveLikes> m_likes;
    std::unique_ptr<BLLiveGifts> m_gifts;
    std::unique_ptr<BLLivePictures> m_pictures;
    std::unique_ptr<BLLiveOnline> m_online;
    std::unique_ptr<platform::Timer> m_timer;
    bool m_avRoomClosed = false;
    bool m_leftRooms = false;
    bool m_closedDown = false;
    // An end or a cancel waits for its answer.
    bool m_leaveAsked = false;
    platform::ScheduledTask m_delayedEntry;
    platform::ObserverToken m_activeObserver;
    platform::ObserverToken m_tokenErrorObserver;

    QPointer<platform::ImageView> m_backgorundImage;
    QImage m_bgImage;
    QPointer<platform::ScrollView> m_scrollView;
    QPointer<platform::Button> m_mainContentView;
    QPointer<BLLiveInfomationView> m_infoView;
    QPointer<BLLiveStateView> m_stateView;
    QPointer<BLLiveToolBar> m_toolBar;
    QPointer<BLLiveLabel> m_statrTimeLabel;

    // Tool-bar actions, introduction, follow (+Actions.cpp).
    void setupShowImagesView() { m_pictures->setupShowImagesView(); }
    void setupPictureView() { m_pictures->setupPictureView(); }
    void setupPicturesAndFollow();
    void fetchFollowState();
    void addFollowButton();
    void pushGuestPage(qint64 uid);
    void showPricedLiveIntroduction();
    int m_followState = 0;
    QPointer<BLFriendService> m_friendService;
    BLFollowButtonRequests m_followRequests;
    void receivedGift(const BLRoomMessage::Verdict& verdict) { m_gifts->receivedGift(verdict); }
};
