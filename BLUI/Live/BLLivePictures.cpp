/*
 * Shows pictures over the live room in two roles, chosen by m_isAnchor. The host picks pictures on
 * a board and pages through them in a full-screen pager that hides the host card and background.
 * Each URL the host sends goes to the room as a show-picture message and is written as a replay
 * record. The last URL is kept so announcePicture can repeat it. A listener gets those messages in
 * receivedShowPicture and shows the picture behind the controls, turning the room's scroll view
 * into two pages; closeShowImage undoes that. Call setupShowImagesView, setupPictureView and
 * setupPictures first: most later steps check the views they store and do nothing without them.
 */
#include "BLUI/Live/BLLivePictures.h"

#include "BLBusiness/Models/BLRecord.h"
#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Services/BLRecordService.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLUI/Common/BLScreenSize.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Live/BLCleanScreenTipView.h"
#include "BLUI/Live/BLLiveInfomationView.h"
#include "BLUI/Live/BLLiveShowImagesView.h"
#include "BLUI/Live/BLLiveShowPictureView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "realtime/BLLiveRoomFlow.h"
#include "realtime/BLMessage.h"
#include "realtime/BLRoomMessage.h"

#include <QJsonObject>

#include <spdlog/spdlog.h>

namespace {

// The look: sizes and gaps in points and the texts shown.
constexpr struct {
    const char* notOnAir = "开始直播后才能发图！";
    double tipRightInset = 74;
    // How far above the view's centre the tip's bottom lies, by screen
    // height.
    double tipRise480 = 100;
    double tipRise568 = 120;
    double tipRise = 173;
} kLivePicturesStyle;

// The picture message's field, apart from the look.
constexpr struct {
    const char* imageUrl = "imageUrl";
} kLivePicturesFields;

QJsonObject showPictureContent(const QString& url)
{
    // Both sending paths build the message body here, so receivedShowPicture reads the same field
    // name.
    return {{QLatin1String(kLivePicturesFields.imageUrl), url}};
}

double tipRise(double screenHeight)
{
    // Worked example: on a screen of the 480 kind, the tip's bottom sits 100 points above the
    // view's centre. The 568 kind gives 120, and every other height gives 173.
    if (BLScreenSize::kindOf(screenHeight) == BLScreenSize::Kind::H480)
        return kLivePicturesStyle.tipRise480;
    if (BLScreenSize::kindOf(screenHeight) == BLScreenSize::Kind::H568)
        return kLivePicturesStyle.tipRise568;
    return kLivePicturesStyle.tipRise;
}

} // namespace


BLLivePictures::BLLivePictures(BLViewController& screen, BLLiveRoomFlow& flow, const BLRoom& room, bool isAnchor,
                               QObject* parent)
    : QObject(parent), m_screen(screen), m_flow(flow), m_room(room), m_isAnchor(isAnchor)
{
}

// ---- Built at load ---------------------------------------------------------------

void BLLivePictures::setupShowImagesView()
{
    auto* pager = new BLLiveShowImagesView;
    pager->setDelegate(this);
    pager->hide();
    platform::addSubview(m_screen.view(), pager);
    platform::Constraints::make(pager).edges();
    m_showImagesView = pager;
}

void BLLivePictures::setupPictureView()
{
    // A picture that fails to load clears the view (the replay keeps the
    // picture before it instead).
    auto* picture = new BLLiveShowPictureView;
    picture->hide();
    platform::addSubview(m_screen.view(), picture);
    platform::setFrame(picture, QRectF(QPointF(0, 0), platform::mainScreenBounds().size()));
    m_pictureView = picture;
}

void BLLivePictures::setupPictures(const RoomViews& views)
{
    m_views = views;
    // The host gets the board and skips the listener's page-scroll hook.
    if (m_isAnchor)
        return setupSelectPictureView();
    if (m_views.pages) {
        m_views.pages->setShowsHorizontalScrollIndicator(false);
        // Any change of the pages' offset drops the clean-screen tip.
        connect(m_views.pages, &platform::ScrollView::contentOffsetChanged, this, [this] { pageScrolled(); });
    }
}

// ---- The host's board and pager ------------------------------------------------------

void BLLivePictures::setupSelectPictureView()
{
    auto* board = new BLSelectPicturesViewController;
    board->setRoom(m_room);
    board->setEventBlock([this](std::optional<BLSelectPictureViewModel> picture, int event,
                                const QList<BLSelectPictureViewModel>& list) {
        // The room state is read when the event comes, not when the board is built.
        const bool onAir = m_room.roomState() == BLRoom::Living;
        if (event == BLSelectPicturesViewController::BLSelectPicturesEventTap && picture) {
            // Tapping while off air only shows the toast and leaves the board open.
            if (!onAir)
                return BLToast::showToast(BLLocalizedString(kLivePicturesStyle.notOnAir), m_screen.view());
            // The pager is shown first, then the board hides.
            showImages(list, long(picture->index()));
            if (m_selectPicturesViewController)
                m_selectPicturesViewController->hide();
        } else if (event == BLSelectPicturesViewController::BLSelectPicturesEventDelete && picture && onAir) {
            deleteImageAtIndex(long(picture->index()), list);
        }
    });
    m_selectPicturesViewController = board;
}

void BLLivePictures::selectImage()
{
    if (m_selectPicturesViewController)
        m_selectPicturesViewController->showInView(m_screen.view());
}

void BLLivePictures::showImages(const QList<BLSelectPictureViewModel>& list, long index)
{
    // An index outside the list leaves everything unchanged.
    if (!m_showImagesView || index < 0 || index >= list.size())
        return;
    if (m_views.card) {
        m_views.card->hide();
        // The card's speaking animation stops while it is hidden behind the pager.
        m_views.card->stopSpeakingAnimation();
    }
    if (m_views.background)
        m_views.background->hide();
    m_showImagesView->show();
    m_showImagesView->updateImagesWithArray(list, index);
    // The URL is remembered so announcePicture can repeat it. Showing a picture sends nothing
    // here; sendImageWithUrl does.
    m_backImageUrl = list.at(index).imageURL();
}

void BLLivePictures::sendImageWithUrl(const QString& url)
{
    m_backImageUrl = url;
    m_flow.sendMessage(BLRoomMessageTypeShowPicture, showPictureContent(url));
    // The replay record's result is only logged.
    recordPictureOperation(url);
}

void BLLivePictures::announcePicture()
{
    // A listener, or a host with nothing shown or a closed picture, sends nothing.
    if (m_isAnchor && !m_backImageUrl.isEmpty())
        m_flow.sendMessage(BLRoomMessageTypeShowPicture, showPictureContent(m_backImageUrl));
}

void BLLivePictures::receivedShowPicture(const BLMessage& message)
{
    // A message without content, or without the field, passes an empty URL on.
    const QJsonObject content = message.contentDic.value_or(QJsonObject());
    setBackImageWithUrl(content.value(QLatin1String(kLivePicturesFields.imageUrl)).toString());
}

void BLLivePictures::recordPictureOperation(const QString& url)
{
    BLRecord record;
    record.setRoomID(m_room.roomID());
    record.setAnthorUID(m_room.anthorUID());
    record.setLiveRealStartTime(m_room.liveRealStartTime());
    record.setType(BLRecord::kTypePicture);
    record.setContentData(url);
    BLRecordService::writeRecordMessge(record, [](const BLAnswer<>& answer) {
        spdlog::info("【回放统计】【图片】 操作 = {}", answer.succeeded() ? "成功" : "失败");
        spdlog::info("【回放统计】【图片】 message = {}", answer.message.toStdString());
    });
}

void BLLivePictures::clikeImageWithPicModel(const BLSelectPictureViewModel&)
{
    emit pictureTapped();
}

void BLLivePictures::deleteImageAtIndex(long index, const QList<BLSelectPictureViewModel>&)
{
    // Only the host's visible pager can delete.
    if (!m_isAnchor || !m_showImagesView || m_showImagesView->isHidden())
        return;
    // If the picture is not the one on screen, only the pager's list shrinks, and listeners are
    // not told.
    if (index != m_showImagesView->currentIndex())
        return m_showImagesView->deleteImageAtIndex(index);
    m_showImagesView->hide();
    if (m_views.card)
        m_views.card->show();
    if (m_views.background)
        m_views.background->show();
    // A closed picture is not announced to listeners who enter later.
    m_backImageUrl.clear();
    m_flow.sendMessage(BLRoomMessageTypeClosePicture);
}

// ---- A listener's picture ----------------------------------------------------------

void BLLivePictures::showPictureLayer(bool shown)
{
    // Showing the picture hides the card and background and lets the pages scroll; hiding it does
    // the reverse.
    if (m_views.card)
        m_views.card->setHidden(shown);
    if (m_pictureView)
        m_pictureView->setHidden(!shown);
    if (m_views.background)
        m_views.background->setHidden(shown);
    if (m_views.pages)
        m_views.pages->setScrollEnabled(shown);
}

void BLLivePictures::setBackImageWithUrl(const QString& url)
{
    // Hosts never get the listener layer, and without pages or a picture view nothing happens.
    if (m_isAnchor || !m_views.pages || !m_pictureView)
        return;
    showPictureLayer(true);
    m_pictureView->setImageWithUrlString(url);
    const QSizeF screen = platform::mainScreenBounds().size();
    // The content is wider than one screen only once the pages are built. A later picture just
    // swaps the image and keeps the listener on whichever page they are on.
    if (m_views.pages->contentSize().width() <= screen.width())
        showListenerPages(screen);
    // The tip appears once, the first time this user gets a host's picture.
    if (BLUserInfo::isFirstTimeReceiveAnthorPostPictures()) {
        cleanScreenTipView()->show();
        BLUserInfo::setFirstTimeReceiveAnthorPostPictures();
    }
}

// Two pages: the room's controls on the right, the picture alone on the
// left, uncovered by a swipe to the right.
void BLLivePictures::showListenerPages(const QSizeF& screen)
{
    // Worked example: on a 375-point-wide screen the content becomes 750 wide, and the controls
    // move to x = 375.
    m_views.pages->setContentSize(QSizeF(2 * screen.width(), screen.height()));
    platform::setFrame(m_views.content, QRectF(QPointF(screen.width(), 0), screen));
    if (!m_leftViewOfScrollView) {
        auto* left = new platform::View;
        left->setObjectName(QStringLiteral("leftViewOfScrollView"));
        left->setBackgroundColor(Qt::transparent);
        m_leftViewOfScrollView = left;
    }
    // The left view is made once but attached and sized on every call.
    platform::addSubview(m_views.pages->contentView(), m_leftViewOfScrollView);
    platform::setFrame(m_leftViewOfScrollView, QRectF(QPointF(0, 0), screen));
    // The listener starts on the controls page and swipes right to see the picture alone.
    m_views.pages->setContentOffset(QPointF(screen.width(), 0), false);
}

void BLLivePictures::closeShowImage()
{
    if (m_isAnchor || !m_views.pages)
        return;
    showPictureLayer(false);
    if (m_pictureView) {
        // Cancelling the pending load stops a late picture from showing after the close.
        platform::cancelImageLoad(m_pictureView);
        m_pictureView->setImage(platform::Image());
    }
    const QSizeF screen = platform::mainScreenBounds().size();
    m_views.pages->setContentSize(screen);
    m_views.pages->setContentOffset(QPointF(0, 0), false);
    platform::setFrame(m_views.content, QRectF(QPointF(0, 0), screen));
    // Clearing the pointer makes the next showListenerPages build a fresh left view.
    if (m_leftViewOfScrollView)
        m_leftViewOfScrollView->deleteLater();
    m_leftViewOfScrollView = nullptr;
}

BLCleanScreenTipView* BLLivePictures::cleanScreenTipView()
{
    // The tip is made on first use. It is raised on each call so views added later do not cover
    // it.
    if (!m_cleanScreenTipView) {
        auto* tip = new BLCleanScreenTipView;
        tip->setObjectName(QStringLiteral("cleanScreenTipView"));
        platform::addSubview(m_screen.view(), tip);
        const double height = platform::mainScreenBounds().height();
        platform::Constraints::make(tip)
            .left(0)
            .right(-kLivePicturesStyle.tipRightInset)
            .bottom(platform::centerYOf(m_screen.view()), -tipRise(height))
            .height(BLCleanScreenTipView::height());
        m_cleanScreenTipView = tip;
    }
    m_cleanScreenTipView->raise();
    return m_cleanScreenTipView;
}

// Any movement of the pages drops the tip; the next use makes a new one.
void BLLivePictures::pageScrolled()
{
    if (!m_cleanScreenTipView)
        return;
    m_cleanScreenTipView->hide();
    // The hidden tip stays in the view tree, but the pointer is dropped, so the next
    // cleanScreenTipView builds a new one.
    m_cleanScreenTipView = nullptr;
}

// Nothing calls this: a page per picture after the room's own page.
void BLLivePictures::setBackgroundImages(const QList<BLSelectPictureViewModel>& imageArray)
{
    if (!m_views.pages)
        return;
    const QSizeF screen = platform::mainScreenBounds().size();
    m_views.pages->setContentSize(QSizeF((imageArray.size() + 1) * screen.width(), screen.height()));
    m_views.pages->setScrollEnabled(true);
    auto* pager = new BLLiveShowImagesView;
    platform::addSubview(m_views.pages->contentView(), pager);
    platform::setFrame(pager, QRectF(QPointF(screen.width(), 0), screen));
}

