// The host's pictures and the listener's side of them, the tool bar's
// introduction and share entries, following the host and the user pages
// opened from the room.
#include "BLUI/Live/BLLiveViewController.h"

#include "BLBusiness/Models/BLRecord.h"
#include "BLBusiness/Services/BLFriendService.h"
#include "BLBusiness/Services/BLRecordService.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLBusiness/Social/BLSocialPageMessage.h"
#include "BLCore/BLClick.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLUI/Common/BLActionSheet.h"
#include "BLUI/Common/BLScreenSize.h"
#include "BLUI/Live/BLCleanScreenTipView.h"
#include "BLUI/Live/BLLiveIntroduceView.h"
#include "BLUI/Live/BLLiveRoomSender.h"
#include "BLUI/Live/BLLiveShowImagesView.h"
#include "BLUI/Live/BLLiveShowPictureView.h"
#include "BLUI/Live/BLModifyIntroductionViewController.h"
#include "BLUI/Live/BLSelectPicturesViewController.h"
#include "BLUI/Profile/BLGuestViewController.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/NavigationController.h"
#include "realtime/BLRoomMessage.h"

#include <QJsonObject>

#include <spdlog/spdlog.h>

namespace {

// Shown as a localized toast on the host's screen when a picture on the board is tapped before the
// room is on air.
constexpr const char* kNotOnAir = "开始直播后才能发图！";
// Points kept clear between the clean-screen tip's right edge and the view's right edge.
constexpr double kTipRightInset = 74;
// The host's introduction sheet offers "修改"; a listener's only closes.
constexpr long kHostIntroduction = 0;
// The kind a listener's introduction sheet is built with; the sheet's event block acts only on
// kHostIntroduction, so this kind changes nothing here.
constexpr long kListenerIntroduction = 1;
// Used only by showPricedLiveIntroduction, which sets no event block on its sheet.
constexpr long kPricedLiveIntroduction = 2;
// The follow state recorded from a user's page.
constexpr int kFollowed = 1;
// Recorded by updateFollowStateWithFollowd when the user's page reports the host as not followed;
// kFollowed is also set after a successful follow().
constexpr int kNotFollowed = 2;

// How far above the view's centre the tip's bottom lies, by screen height.
double tipRise(double screenHeight)
{
    // The two short screen kinds are checked in turn. For example, a 568-point screen puts the
    // tip's bottom 120 points above the view's centre, and every other kind gets 173.
    if (BLScreenSize::kindOf(screenHeight) == BLScreenSize::Kind::H480)
        return 100;
    if (BLScreenSize::kindOf(screenHeight) == BLScreenSize::Kind::H568)
        return 120;
    return 173;
}

} // namespace

// ---- Built at load ---------------------------------------------------------------

void BLLiveViewController::setupShowImagesView()
{
    // The host's full-screen pager covers the whole view and stays hidden until showImages opens
    // it; its delegate calls come back to this controller.
    auto* pager = new BLLiveShowImagesView;
    pager->setDelegate(this);
    pager->hide();
    platform::addSubview(view(), pager);
    platform::Constraints::make(pager).edges();
    m_showImagesView = pager;
}

void BLLiveViewController::setupPictureView()
{
    // A picture that fails to load clears the view (the replay keeps the
    // picture before it instead).
    auto* picture = new BLLiveShowPictureView;
    // Stays hidden until showPictureLayer(true); it is sized to the main screen once, by frame
    // rather than by constraints.
    picture->hide();
    platform::addSubview(view(), picture);
    platform::setFrame(picture, QRectF(QPointF(0, 0), platform::mainScreenBounds().size()));
    m_pictureView = picture;
}

void BLLiveViewController::setupPicturesAndFollow()
{
    // The host gets only the picture board. A listener gets scroll tracking that drops the
    // clean-screen tip, and a follow-state request that may add the follow button.
    if (m_isAnchor) {
        setupSelectPictureView();
        return;
    }
    if (m_scrollView) {
        m_scrollView->setShowsHorizontalScrollIndicator(false);
        connect(m_scrollView, &platform::ScrollView::contentOffsetChanged, this, [this] { pageScrolled(); });
    }
    fetchFollowState();
}

// ---- The host's board and pager ------------------------------------------------------

void BLLiveViewController::setupSelectPictureView()
{
    auto* board = new BLSelectPicturesViewController;
    board->setRoom(m_room);
    // The board reports the tapped picture (if any), an event code and the whole list. A tap opens
    // the pager at the picture's index only while on air; a delete goes through only while on air
    // too.
    board->setEventBlock([this](std::optional<BLSelectPictureViewModel> picture, int event,
                                const QList<BLSelectPictureViewModel>& list) {
        const bool onAir = m_room.roomState() == BLRoom::Living;
        if (event == BLSelectPicturesViewController::BLSelectPicturesEventTap && picture) {
            if (!onAir)
                return BLToast::showToast(BLLocalizedString(kNotOnAir), view());
            showImages(list, long(picture->index()));
            if (m_selectPicturesViewController)
                m_selectPicturesViewController->hide();
        } else if (event == BLSelectPicturesViewController::BLSelectPicturesEventDelete && picture && onAir) {
            deleteImageAtIndex(long(picture->index()), list);
        }
    });
    // The board is added as a child but not shown here; selectImage, reached from the tool bar's
    // picture entry, shows it.
    addChildViewController(board);
    m_selectPicturesViewController = board;
}

void BLLiveViewController::selectImage()
{
    if (m_selectPicturesViewController)
        m_selectPicturesViewController->showInView(view());
}

void BLLiveViewController::showImages(const QList<BLSelectPictureViewModel>& list, long index)
{
    // An index outside the list, such as 3 in a list of three, leaves every view as it was.
    if (!m_showImagesView || index < 0 || index >= list.size())
        return;
    if (m_infoView) {
        // Stopping the ring matters because getAnchorSpeakingState skips a hidden card, so nothing
        // else would stop it while the pager shows.
        m_infoView->hide();
        m_infoView->stopSpeakingAnimation();
    }
    if (m_backgorundImage)
        m_backgorundImage->hide();
    m_showImagesView->show();
    m_showImagesView->updateImagesWithArray(list, index);
    // Remembers the picture now on screen; deleteImageAtIndex clears it when that picture is
    // closed.
    m_backImageUrl = list.at(index).imageURL();
}

void BLLiveViewController::sendImageWithUrl(const QString& url)
{
    m_backImageUrl = url;
    // Listeners receive the URL under "imageUrl"; the replay record is written after the message
    // is sent.
    sendMessage(BLRoomMessageTypeShowPicture, QJsonObject{{QStringLiteral("imageUrl"), url}});
    recordPictureOperation(url);
}

void BLLiveViewController::recordPictureOperation(const QString& url)
{
    // The record ties the picture's URL to the room, its host and the live's real start time. Its
    // callback only logs the outcome and the message.
    BLRecord record;
    record.setRoomID(m_room.roomID());
    record.setAnthorUID(m_room.anthorUID());
    record.setLiveRealStartTime(m_room.liveRealStartTime());
    record.setType(BLRecord::kTypePicture);
    record.setContentData(url);
    BLRecordService::writeRecordMessge(record, [](bool success, const QString& message) {
        spdlog::info("【回放统计】【图片】 操作 = {}", success ? "成功" : "失败");
        spdlog::info("【回放统计】【图片】 message = {}", message.toStdString());
    });
}

void BLLiveViewController::clikeImageWithPicModel(const BLSelectPictureViewModel&)
{
    // A tap on a picture is handled exactly as a tap on the room's content.
    contentViewClick();
}

void BLLiveViewController::deleteImageAtIndex(long index, const QList<BLSelectPictureViewModel>&)
{
    // Acts only while the host's pager is showing.
    if (!m_isAnchor || !m_showImagesView || m_showImagesView->isHidden())
        return;
    // Deleting a picture other than the current one only removes it from the pager. Deleting the
    // current one closes the pager, brings back the card and background, and tells listeners to
    // close theirs.
    if (index != m_showImagesView->currentIndex())
        return m_showImagesView->deleteImageAtIndex(index);
    m_showImagesView->hide();
    if (m_infoView)
        m_infoView->show();
    if (m_backgorundImage)
        m_backgorundImage->show();
    // A closed picture is not announced to listeners who enter later.
    m_backImageUrl.clear();
    sendMessage(BLRoomMessageTypeClosePicture);
}

// ---- A listener's picture ----------------------------------------------------------

void BLLiveViewController::showPictureLayer(bool shown)
{
    // One switch for all of a listener's layers: true hides the card and background, shows the
    // picture and lets the pages scroll; false reverses each of these.
    if (m_infoView)
        m_infoView->setHidden(shown);
    if (m_pictureView)
        m_pictureView->setHidden(!shown);
    if (m_backgorundImage)
        m_backgorundImage->setHidden(shown);
    if (m_scrollView)
        m_scrollView->setScrollEnabled(shown);
}

void BLLiveViewController::setBackImageWithUrl(const QString& url)
{
    // Only a listener whose pager and picture view both exist shows a host's picture.
    if (m_isAnchor || !m_scrollView || !m_pictureView)
        return;
    showPictureLayer(true);
    m_pictureView->setImageWithUrlString(url);
    const QSizeF screen = platform::mainScreenBounds().size();
    // Repeated pictures only swap the image once the two pages exist. For example, on a
    // 375-point-wide screen the content becomes 750 wide, the room moves to x=375, and offset 375
    // keeps the room in view.
    if (m_scrollView->contentSize().width() <= screen.width()) {
        // Two pages: the room's controls on the right, the picture alone on
        // the left, uncovered by a swipe to the right.
        m_scrollView->setContentSize(QSizeF(2 * screen.width(), screen.height()));
        platform::setFrame(m_mainContentView, QRectF(QPointF(screen.width(), 0), screen));
        // The left page view is made once and reused; closeShowImage deletes it and clears the
        // pointer, so the next picture builds a new one.
        if (!m_leftViewOfScrollView) {
            auto* left = new platform::View;
            left->setObjectName(QStringLiteral("leftViewOfScrollView"));
            left->setBackgroundColor(Qt::transparent);
            m_leftViewOfScrollView = left;
        }
        platform::addSubview(m_scrollView->contentView(), m_leftViewOfScrollView);
        platform::setFrame(m_leftViewOfScrollView, QRectF(QPointF(0, 0), screen));
        m_scrollView->setContentOffset(QPointF(screen.width(), 0), false);
    }
    // The tip appears only for the first picture this user ever receives, as the user info
    // records.
    if (BLUserInfo::isFirstTimeReceiveAnthorPostPictures()) {
        cleanScreenTipView()->show();
        BLUserInfo::setFirstTimeReceiveAnthorPostPictures();
    }
}

void BLLiveViewController::closeShowImage()
{
    if (m_isAnchor || !m_scrollView)
        return;
    // The picture view also cancels any load still in flight before its image is cleared.
    showPictureLayer(false);
    if (m_pictureView) {
        platform::cancelImageLoad(m_pictureView);
        m_pictureView->setImage(platform::Image());
    }
    const QSizeF screen = platform::mainScreenBounds().size();
    // Returns to one page at offset 0 with the room at the origin, undoing the two pages that
    // setBackImageWithUrl made.
    m_scrollView->setContentSize(screen);
    m_scrollView->setContentOffset(QPointF(0, 0), false);
    platform::setFrame(m_mainContentView, QRectF(QPointF(0, 0), screen));
    if (m_leftViewOfScrollView)
        m_leftViewOfScrollView->deleteLater();
    m_leftViewOfScrollView = nullptr;
}

BLCleanScreenTipView* BLLiveViewController::cleanScreenTipView()
{
    // Built on first use and placed once: full width less 74 points on the right, with its bottom
    // tipRise points above the view's centre.
    if (!m_cleanScreenTipView) {
        auto* tip = new BLCleanScreenTipView;
        tip->setObjectName(QStringLiteral("cleanScreenTipView"));
        platform::addSubview(view(), tip);
        const double height = platform::mainScreenBounds().height();
        platform::Constraints::make(tip)
            .left(0)
            .right(-kTipRightInset)
            .bottom(platform::centerYOf(view()), -tipRise(height))
            .height(BLCleanScreenTipView::height());
        m_cleanScreenTipView = tip;
    }
    // Raised on every call so the tip sits above any views added since it was built.
    m_cleanScreenTipView->raise();
    return m_cleanScreenTipView;
}

// Any movement of the pages drops the tip; the next use makes a new one.
void BLLiveViewController::pageScrolled()
{
    // This runs on every change of content offset, so it returns at once until a new tip exists.
    if (!m_cleanScreenTipView)
        return;
    m_cleanScreenTipView->hide();
    m_cleanScreenTipView = nullptr;
}

// Nothing calls this: a page per picture after the room's own page.
void BLLiveViewController::setBackgroundImages(const QList<BLSelectPictureViewModel>& imageArray)
{
    if (!m_scrollView)
        return;
    const QSizeF screen = platform::mainScreenBounds().size();
    // One page per picture plus the room's page: three pictures on a 375-point-wide screen give
    // 1500 points of content.
    m_scrollView->setContentSize(QSizeF((imageArray.size() + 1) * screen.width(), screen.height()));
    m_scrollView->setScrollEnabled(true);
    auto* pager = new BLLiveShowImagesView;
    platform::addSubview(m_scrollView->contentView(), pager);
    platform::setFrame(pager, QRectF(QPointF(screen.width(), 0), screen));
}

// ---- The tool bar's entries ------------------------------------------------------------

void BLLiveViewController::toolBarPictureTapped()
{
    BLClick::event(QStringLiteral("click_liveroom_pictrue"));
    selectImage();
}

void BLLiveViewController::toolBarIntroductionTapped()
{
    // The event name separates the host's edit entry from the listener's view entry; both open the
    // same sheet, which is built for the user's role.
    BLClick::event(QString::fromLatin1(m_isAnchor ? "click_liveroom_modifyintro" : "click_liveroom_showintro"));
    showIntroduceView();
}

void BLLiveViewController::toolBarShareTapped()
{
    BLClick::event(QStringLiteral("click_liveroom_share"));
    showShareView();
}

// ---- Introduction and share --------------------------------------------------------

void BLLiveViewController::showIntroduceView()
{
    // A new sheet is made on each tap. Only the host's kind reacts to its event, by pushing an
    // editor whose callback replaces the room held here.
    auto* sheet = new BLLiveIntroduceView(m_isAnchor ? kHostIntroduction : kListenerIntroduction);
    sheet->setLiveRoomIntroduction(m_room.introduce());
    QPointer<BLLiveViewController> self(this);
    // The weak pointer lets the sheet and the editor outlive the screen without touching it.
    sheet->setEventBlock([self](BLLiveIntroduceView*, long type) {
        if (!self || type != kHostIntroduction || !self->navigationController())
            return;
        auto* editor = new BLModifyIntroductionViewController;
        editor->setRoom(self->m_room);
        editor->setCallBack([self](const BLRoom& room) {
            if (self)
                self->m_room = room;
        });
        self->navigationController()->pushViewController(editor, true);
    });
    sheet->showInView(view());
}

// A priced live is not cancelled from the room: the host gets the
// introduction sheet with only "关闭" instead.
void BLLiveViewController::showPricedLiveIntroduction()
{
    auto* sheet = new BLLiveIntroduceView(kPricedLiveIntroduction);
    sheet->showInView(view());
}

void BLLiveViewController::showShareView()
{
    // Without host data the share uses an empty avatar URL, along with the room's title,
    // description and id.
    const QString avatar = m_anchor ? m_anchor->headImageURL() : QString();
    showSocialViewWithMessage(
        BLSocialPageMessage::pageMessageWithImageURL(avatar, m_room.title(), m_room.desc(), m_room.roomID()));
}

// ---- Follow --------------------------------------------------------------------------

void BLLiveViewController::fetchFollowState()
{
    // A room without its host's id has nobody to follow.
    if (m_room.anthorUID() <= 0)
        return;
    // Created on first need and parented to this controller; follow() creates it the same way.
    if (!m_friendService)
        m_friendService = new BLFriendService(this);
    m_friendService->fetchFollowStatusFromUser(BLUserInfo::uid(), m_room.anthorUID(),
                                               [this](bool follows, bool success, const QString&) {
                                                   // Only a confirmed "not following" adds the button;
                                                   // a failed request leaves it off.
                                                   if (success && !follows)
                                                       addFollowButton();
                                               });
}

void BLLiveViewController::addFollowButton()
{
    // The check keeps repeated calls from adding a second button.
    if (m_stateView && !m_stateView->hasFollowButton())
        m_stateView->addFollowButtonWithActionHandler([this] { follow(); });
}

void BLLiveViewController::follow()
{
    if (!m_friendService)
        m_friendService = new BLFriendService(this);
    // The progress indicator shows with no text; the follow callback hides it.
    showProgress(QString());
    QPointer<BLLiveViewController> self(this);
    m_friendService->followUser(m_room.anthorUID(), [self](bool success, const QString&) {
        // The one shared indicator goes whatever became of the room.
        BLToast::hideProgress();
        if (!self || !success)
            return;
        // On success the state, the button and the room's follow message change together; the
        // message gives other members the follow line.
        self->m_followState = kFollowed;
        if (self->m_stateView)
            self->m_stateView->removeFollowButton();
        self->sendMessage(BLRoomMessageTypeFollow);
    });
}

void BLLiveViewController::updateFollowStateWithFollowd(bool followd)
{
    // The state is recorded even before the state view exists.
    m_followState = followd ? kFollowed : kNotFollowed;
    if (!m_stateView)
        return;
    if (followd)
        m_stateView->removeFollowButton();
    else
        addFollowButton();
}

// ---- User pages ----------------------------------------------------------------------

void BLLiveViewController::pushGuestPage(qint64 uid)
{
    // The host opens no user pages, and a tap on the user's own entry opens none.
    if (m_isAnchor || uid == BLUserInfo::uid() || !navigationController())
        return;
    navigationController()->pushViewController(new BLGuestViewController(uid), true);
}

void BLLiveViewController::clickUser(const BLUser& user)
{
    // Taps on a user, a head image or a comment's user all end in pushGuestPage.
    pushGuestPage(user.uid());
}

void BLLiveViewController::clickHeadImageWithUser(const BLUser& user)
{
    clickUser(user);
}

void BLLiveViewController::commentCellDidSelectUser(qint64 uid)
{
    pushGuestPage(uid);
}

// Nothing calls this: only its second button does anything.
void BLLiveViewController::clickSubUserByAnchor(const BLUser& user)
{
    const qint64 uid = user.uid();
    QPointer<BLLiveViewController> self(this);
    // The action sheet's callback gets the chosen index; only index 1 pushes the user's page.
    auto* sheet = new BLActionSheet(QString(), {BLLocalizedString("从麦上移除"), BLLocalizedString("查看个人主页")}, -1, [self, uid](int index) {
        if (self && index == 1 && self->navigationController())
            self->navigationController()->pushViewController(new BLGuestViewController(uid), true);
    });
    sheet->showInView(view());
}

// Nothing calls this, and no choice does anything.
void BLLiveViewController::showSelectMusicView()
{
    auto* sheet = new BLActionSheet(BLLocalizedString("设置背景音"),
                                    {BLLocalizedString("无"), BLLocalizedString("抒情"), BLLocalizedString("安静"), BLLocalizedString("欢快"), BLLocalizedString("治愈"), BLLocalizedString("自然")},
                                    -1, [](int) {});
    sheet->showInView(view());
}
