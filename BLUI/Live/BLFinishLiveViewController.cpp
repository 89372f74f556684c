/*
 * The end screen of a live: over a blurred copy of the user's head picture, a card shows the head,
 * the name, the live's length, an end tip and three figures (audience, likes, diamonds), with
 * buttons to share or go back. viewDidLoad builds the views with a layout picked by screen height,
 * fills the texts from the live end and the room, loads the pictures, then asks the live service
 * for the room again. A good answer replaces m_room and the texts are filled again. The close and
 * back buttons both report an event and end in closeWithBlock.
 */
#include "BLUI/Live/BLFinishLiveViewController.h"

#include "BLBusiness/Models/BLRoomAnswer.h"
#include "BLBusiness/Services/BLLiveService.h"
#include "BLCore/BLClick.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/NSString+BL.h"
#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/BLBlurView.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLScreenSize.h"
#include "BLUI/Common/UIButton+BL.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Common/UIControl+EnlargeEdge.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Live/BLInfoView.h"
#include "BLUI/Live/BLLiveCornerMask.h"
#include "BLUI/Live/BLLiveShare.h"
#include "platform/Dispatch.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include <QThread>

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double closeSide = 44;
    double closeTop = 20;
    double closeEnlarge = 20;
    double tipHeight = 44;
    double timeFontSize = 16;
    double timeHeight = 22;
    double timeGap = 3;
    double cardSide = 20;
    double cardCapInset = 25;
    double headSide = 80;
    double headOverlap = 34;
    double nameFontSize = 16;
    double nameGap = 6;
    // A figure is exactly as tall as an info view's top and bottom parts together.
    double figureHeight = BLInfoView::kTopHeight + BLInfoView::kBottomHeight;
    double buttonSideInset = 30;
    double buttonHeight = 44;
    double buttonGap = 24;
    double buttonFontSize = 16;
    double pressedTitleAlpha = 0.6;
    const char* hostTip = "直播结束";
    const char* listenerTip = "直播已结束";
    double separatorWidth = 0.5;
    // The separator is 10 points shorter than the figure and centred on it, so 5 points stay clear
    // above and below.
    double separatorShorter = 10;
    // Same order as the object names and fields in setupViews: index 0 audience, 1 likes, 2
    // diamonds.
    const char* captions[3] = {"观众", "点赞", "钻石"};
    const char* shareTitle = "分享给朋友";
    const char* backTitle = "返回首页";
    const char* avatarPlaceholder = "pic_default";
    const char* closeImage = "icon_bro_connect_close_n";
    const char* closeImageSelected = "icon_bro_connect_close_p";
    const char* cardImage = "icon_live_end_cpm";
    const char* buttonImage = "icon_live_end_button_n";
    const char* buttonImagePressed = "icon_live_end_button_p";
} kFinishLiveStyle;

// What the screen and its buttons report.
constexpr struct {
    const char* load = "load_liveend";
    const char* close = "click_liveend_close";
    const char* share = "click_liveend_sharetofriend";
    const char* backToIndex = "click_liveend_backtoindex";
} kFinishLiveEvents;

} // namespace

// Picks one of three layouts by the kind of screen height: the 568 and 480 kinds each get their
// own smaller set, and every other height gets the third set.
BLFinishLiveViewController::Metrics BLFinishLiveViewController::metricsForScreenHeight(double height)
{
    if (BLScreenSize::kindOf(height) == BLScreenSize::Kind::H568)
        return {56, 30, 44, 188, 31};
    if (BLScreenSize::kindOf(height) == BLScreenSize::Kind::H480)
        return {45, 20, 20, 160, 25};
    return {86, 30, 64, 188, 31};
}

// Only stores the live end, room and user; no view exists until viewDidLoad.
BLFinishLiveViewController::BLFinishLiveViewController(const BLLiveEnd& liveEnd, const BLRoom& room, const BLUser& user)
    : m_liveEnd(liveEnd), m_room(room), m_user(user)
{
}

BLFinishLiveViewController::~BLFinishLiveViewController() = default;

void BLFinishLiveViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLFinishLiveViewController"));
    setStatusBarStyle(StatusBarStyle::LightContent);
    // Views first: setupDataForView writes into the labels and does nothing while the time label
    // is missing.
    setupViews();
    setupDataForView();
    // Background and head load the same head URL; the head shows pic_default as its placeholder.
    platform::setImageWithURL(m_bgImageView, m_user.headImageURL());
    platform::setImageWithURL(m_headImageView, m_user.headImageURL(),
                              platform::Image::named(QString::fromLatin1(kFinishLiveStyle.avatarPlaceholder)));
    m_nameLabel->setText(m_user.name());
    // Last, so the answer can only refill labels that already exist.
    queryRoom();
}

void BLFinishLiveViewController::viewWillAppear(bool animated)
{
    BLViewController::viewWillAppear(animated);
    // Runs on every appearance, so coming back to this screen reports the load again.
    BLClick::event(QString::fromLatin1(kFinishLiveEvents.load));
}

void BLFinishLiveViewController::setupViews()
{
    QWidget* root = view();
    // Measured from the main screen's bounds, not from this view, which may not be sized yet.
    const Metrics metrics = metricsForScreenHeight(platform::mainScreenBounds().height());

    auto* background = new platform::ImageView;
    background->setObjectName(QStringLiteral("bgImageView"));
    background->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    platform::addSubview(root, background);
    platform::Constraints::make(background).edges();
    m_bgImageView = background;

    // Added after the background so the blur lies over the head picture; both fill the whole view.
    auto* blur = new BLBlurView(1);
    blur->setBackgroundColor(Qt::transparent);
    platform::addSubview(root, blur);
    platform::Constraints::make(blur).edges();

    auto* close = new platform::Button;
    close->setObjectName(QStringLiteral("closeButton"));
    BLButton::setImageNormalNameSelectedName(close, QString::fromLatin1(kFinishLiveStyle.closeImage),
                                             QString::fromLatin1(kFinishLiveStyle.closeImageSelected));
    // The touch area reaches 20 points beyond the 44-point button.
    BLControl::setEnlargeEdge(close, kFinishLiveStyle.closeEnlarge);
    platform::addSubview(root, close);
    platform::Constraints::make(close).right(0).top(kFinishLiveStyle.closeTop)
        .size(kFinishLiveStyle.closeSide, kFinishLiveStyle.closeSide);
    BLControl::addActionHandler(close, [this](platform::Control*) {
        BLClick::event(QString::fromLatin1(kFinishLiveEvents.close));
        closeWithBlock();
    });

    // The card's rounded corners keep their shape at every card size: only
    // the middle of the picture stretches.
    const double cap = kFinishLiveStyle.cardCapInset;
    // 25-point caps on all four sides: a card 400 points tall stretches only the middle 350.
    auto* card = new platform::ImageView(platform::Image::named(QString::fromLatin1(kFinishLiveStyle.cardImage))
                                             .resizableImageWithCapInsets({cap, cap, cap, cap}));
    card->setObjectName(QStringLiteral("cardView"));
    platform::addSubview(root, card);
    // 20 points in from each side, vertically centred, its height from the layout.
    platform::Constraints::make(card).left(kFinishLiveStyle.cardSide).right(-kFinishLiveStyle.cardSide).centerY()
        .height(metrics.cardHeight);

    auto* titleBlock = new platform::View;
    titleBlock->setObjectName(QStringLiteral("titleBlock"));
    platform::addSubview(root, titleBlock);
    // Sits titleAboveCard above the card; its 69 points (44 tip + 3 gap + 22 time) hold the tip at
    // the top and the time at the bottom.
    platform::Constraints::make(titleBlock)
        .left(0)
        .right(0)
        .bottom(platform::topOf(card), -metrics.titleAboveCard)
        .height(kFinishLiveStyle.tipHeight + kFinishLiveStyle.timeGap + kFinishLiveStyle.timeHeight);
    auto* tip = BLLabel::labelWithFontSize(metrics.titleFontSize, Qt::white);
    tip->setObjectName(QStringLiteral("liveEndTipLabel"));
    tip->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(titleBlock, tip);
    platform::Constraints::make(tip).top(0).centerX().height(kFinishLiveStyle.tipHeight);
    m_liveEndTipLabel = tip;
    auto* time = BLLabel::labelWithFontSize(kFinishLiveStyle.timeFontSize, Qt::white);
    time->setObjectName(QStringLiteral("countTimeLabel"));
    time->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(titleBlock, time);
    platform::Constraints::make(time).bottom(0).centerX().height(kFinishLiveStyle.timeHeight);
    m_countTimeLabel = time;

    auto* head = new platform::ImageView;
    head->setObjectName(QStringLiteral("headImageView"));
    head->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    // A corner radius of half the 80-point side makes the head a circle.
    BLLiveCornerMask::apply(head, kFinishLiveStyle.headSide / 2);
    platform::addSubview(root, head);
    // The head's top is 34 points above the card's top, so it straddles the edge with 46 points
    // inside the card.
    platform::Constraints::make(head)
        .centerX(platform::centerXOf(card))
        .top(platform::topOf(card), -kFinishLiveStyle.headOverlap)
        .size(kFinishLiveStyle.headSide, kFinishLiveStyle.headSide);
    m_headImageView = head;

    auto* name = BLLabel::labelWithFontSize(kFinishLiveStyle.nameFontSize, Qt::black);
    name->setObjectName(QStringLiteral("nameLabel"));
    platform::addSubview(root, name);
    platform::Constraints::make(name).centerX().top(platform::bottomOf(head), kFinishLiveStyle.nameGap);
    m_nameLabel = name;

    const char* names[] = {"audienceView", "praiseView", "diamondsView"};
    QPointer<BLInfoView>* fields[] = {&m_audienceView, &m_praiseView, &m_diamondsView};
    BLInfoView* previous = nullptr;
    // Each figure is a third of the card's width, chained left to right from the card's left edge,
    // all on one line set by figuresAboveCardBottom.
    for (int i = 0; i < 3; ++i) {
        auto* figure = new BLInfoView;
        figure->setObjectName(QString::fromUtf8(names[i]));
        figure->bottomLabel()->setText(BLLocalizedString(QString::fromUtf8(kFinishLiveStyle.captions[i])));
        platform::addSubview(root, figure);
        auto make = platform::Constraints::make(figure);
        make.width(platform::widthOf(card), 1.0 / 3)
            .bottom(platform::bottomOf(card), -metrics.figuresAboveCardBottom)
            .height(kFinishLiveStyle.figureHeight);
        if (previous)
            make.left(platform::rightOf(previous));
        else
            make.left(platform::leftOf(card));
        // Only the first two figures get a line on their right edge, giving two separators between
        // three figures.
        if (i < 2) {
            auto* line = new platform::View;
            line->setObjectName(QStringLiteral("figureSeparator"));
            line->setBackgroundColor(BLColors::kLine);
            platform::addSubview(root, line);
            platform::Constraints::make(line)
                .left(platform::rightOf(figure))
                .width(kFinishLiveStyle.separatorWidth)
                .centerY(platform::centerYOf(figure))
                .height(kFinishLiveStyle.figureHeight - kFinishLiveStyle.separatorShorter);
        }
        *fields[i] = figure;
        previous = figure;
    }

    // Captures root by reference; it is only called within this method.
    auto makeButton = [&](const char* title, const char* objectName) {
        auto* button = new platform::Button;
        button->setObjectName(QString::fromUtf8(objectName));
        button->setTitle(BLLocalizedString(QString::fromUtf8(title)));
        button->setTitleFont(BLFont::fontOfSize(kFinishLiveStyle.buttonFontSize));
        button->setTitleColor(Qt::white, platform::Button::Normal);
        // While pressed the title is white at 0.6 alpha.
        button->setTitleColor(BLColors::withAlpha(Qt::white, kFinishLiveStyle.pressedTitleAlpha),
                              platform::Button::Highlighted);
        BLButton::setBackgroundImageNormalNameHighlightedName(button, QString::fromLatin1(kFinishLiveStyle.buttonImage),
                                                              QString::fromLatin1(kFinishLiveStyle.buttonImagePressed));
        platform::addSubview(root, button);
        return button;
    };
    auto* shareButton = makeButton(kFinishLiveStyle.shareTitle, "shareButton");
    // Both buttons sit 30 points in from each side; share is buttonsBelowCard under the card, back
    // 24 points under share.
    platform::Constraints::make(shareButton)
        .left(kFinishLiveStyle.buttonSideInset)
        .right(-kFinishLiveStyle.buttonSideInset)
        .top(platform::bottomOf(card), metrics.buttonsBelowCard)
        .height(kFinishLiveStyle.buttonHeight);
    BLControl::addActionHandler(shareButton, [this](platform::Control*) {
        BLClick::event(QString::fromLatin1(kFinishLiveEvents.share));
        share();
    });
    auto* backButton = makeButton(kFinishLiveStyle.backTitle, "backToIndexButton");
    platform::Constraints::make(backButton)
        .left(kFinishLiveStyle.buttonSideInset)
        .right(-kFinishLiveStyle.buttonSideInset)
        .top(platform::bottomOf(shareButton), kFinishLiveStyle.buttonGap)
        .height(kFinishLiveStyle.buttonHeight);
    BLControl::addActionHandler(backButton, [this](platform::Control*) {
        BLClick::event(QString::fromLatin1(kFinishLiveEvents.backToIndex));
        closeWithBlock();
    });
}

void BLFinishLiveViewController::setupDataForView()
{
    // Called from another thread (as the service's answer may be), it reposts itself to the main
    // queue and returns; the guarded pointer skips the call if the controller is gone by then.
    if (QThread::currentThread() != thread()) {
        QPointer<BLFinishLiveViewController> self(this);
        return platform::dispatch::mainAsync([self] {
            if (self)
                self->setupDataForView();
        });
    }
    // Before viewDidLoad there are no labels yet; the other labels are built in the same pass as
    // this one, so one check covers them.
    if (!m_countTimeLabel)
        return;
    m_countTimeLabel->setText(m_liveEnd.liveTimeString());
    // The room's isAnthor flag picks the host's tip over the listener's; a refreshed room can
    // change it.
    const char* tip = m_room.isAnthor() ? kFinishLiveStyle.hostTip : kFinishLiveStyle.listenerTip;
    m_liveEndTipLabel->setText(BLLocalizedString(QString::fromUtf8(tip)));
    m_audienceView->topLabel()->setText(BLString::stringWithCount(m_liveEnd.joinedUserCount()));
    m_praiseView->topLabel()->setText(BLString::stringWithCount(m_liveEnd.praiseCount()));
    m_diamondsView->topLabel()->setText(BLString::stringWithCount(m_liveEnd.diamonds()));
}

void BLFinishLiveViewController::queryRoom()
{
    // The service is a child of this controller; each query makes a new one.
    auto* service = new BLLiveService(this);
    service->queryRoomWithID(m_room.roomID(), [this](const BLAnswer<BLRoom>& answer) {
        // A failed answer, or one without a room, leaves m_room and the shown texts as they were.
        if (!answer.succeeded() || !answer.value)
            return;
        // The room becomes what BLRoomAnswer::taken makes of the old room and the answer, and the
        // texts are filled again from it.
        m_room = BLRoomAnswer::taken(m_room, *answer.value);
        setupDataForView();
    });
}

void BLFinishLiveViewController::share()
{
    // The shared message carries the user's head picture URL and the room's title, description and
    // ID.
    BLLiveShare::showSocialViewWithMessage(this, {m_user.headImageURL(), m_room.title(), m_room.desc(), m_room.roomID()});
}

void BLFinishLiveViewController::closeWithBlock()
{
    // Both the close button and the back button end here, with m_isPush and m_closeBlock passed to
    // closeScreen.
    closeScreen(m_isPush, m_closeBlock);
}
