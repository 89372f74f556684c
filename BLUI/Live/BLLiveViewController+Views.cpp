// The live room's views, in the order in which they stack. The room's
// messages, gifts and pictures add theirs at the places marked below.
#include "BLUI/Live/BLLiveViewController.h"

#include "BLCore/BLClick.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/NSString+BL.h"
#include "BLCore/UIColor+BL.h"
#include "BLUI/Common/BLBlurView.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLScreenSize.h"
#include "BLUI/Common/UIButton+BL.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Live/BLLiveInfomationView.h"
#include "BLUI/Live/BLLiveLabel.h"
#include "BLUI/Live/BLLiveStateView.h"
#include "BLUI/Live/BLLiveToolBar.h"
#include "BLUI/Live/BLReceiveGiftView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace {

// The look: sizes and gaps in points, font sizes, pictures and the texts
// shown.
constexpr struct {
    const char* backgroundImage = "bg_bro";
    long blurStyle = 1; // dark
    double cardTop = 100;
    double stateViewLeft = 10;
    double stateViewTop = 25;
    const char* avatarPlaceholder = "pic_default";
    double countBoxTop = 72;
    double countIconSide = 16;
    double countFontSize = 12;
    double countLabelGap = 4;
    // The diamond count's left edge, from the like count's.
    double diamondCountOffset = 80;
    const char* likeCountIcon = "icon_bro_connect_good_n";
    const char* diamondCountIcon = "icon_bro_connect_damond_n";
    double startTimeHeight = 24;
    double startTimeBelowCard = 16;
    // On the 480 screen, under the host's delete button (the card's end).
    double shortScreenStartTimeBelowCard = 4;
    // How far below the card's name the comment list and the gift row start
    // on the 480 screen: see keepCardClear.
    double shortScreenGapBelowName = 7;
    // Between the gift row and the comment list on a 480-point screen, as
    // between the strip and the list elsewhere.
    double gapAboveComments = 12;
    // Between a gift row and the start time, above or below it: see
    // keepStartTimeClear.
    double gapAboveStartTime = 1;
    double gapBelowStartTime = 4;
    const char* closeImage = "icon_bro_connect_close_n";
    const char* closeImagePressed = "icon_bro_connect_close_p";

    const char* onAirTitle = "直播中";
    const char* notStartedTitle = "直播未开始";
    const char* startTimePrefix = "开播时间：";
    // Month, day, two spaces, 24-hour time.
    const char* startTimePattern = "MM月dd日  HH:mm";
} kLiveRoomViewsStyle;

// The analytics events the room's views report.
constexpr struct {
    const char* hostAvatar = "click_liveroom_anchoravatar";
} kLiveRoomViewsEvents;

} // namespace

void BLLiveViewController::setupViews()
{
    setupBackground();
    if (m_isAnchor) {
        setupShowImagesView();
        setupRoomContent(view());
    } else {
        setupPictureView();
        setupListenerPages();
        setupRoomContent(m_mainContentView);
    }
    setCloseButton();
}

void BLLiveViewController::setupBackground()
{
    auto* background = new platform::ImageView;
    background->setObjectName(QStringLiteral("backgorundImage"));
    platform::setBackgroundColor(background, BLColors::kText);
    background->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    platform::addSubview(view(), background);
    platform::Constraints::make(background).edges();
    // The background lives as long as the screen's view, which the screen owns.
    platform::setImageWithURL(background, m_anchor ? m_anchor->headImageURL() : QString(),
                              platform::Image::named(QString::fromLatin1(kLiveRoomViewsStyle.backgroundImage)),
                              [this](const QImage& image, bool succeeded) {
                                  if (succeeded)
                                      m_bgImage = image;
                              });
    m_backgorundImage = background;

    auto* blur = new BLBlurView(kLiveRoomViewsStyle.blurStyle);
    blur->setBackgroundColor(Qt::transparent);
    platform::addSubview(view(), blur);
    platform::Constraints::make(blur).edges();
}

// A listener's room content lies on one page of a horizontal pager, so it
// can be swiped away from the host's pictures.
void BLLiveViewController::setupListenerPages()
{
    auto* scrollView = new platform::ScrollView;
    scrollView->setObjectName(QStringLiteral("scrollView"));
    scrollView->setPagingEnabled(true);
    scrollView->setBounces(false);
    platform::addSubview(view(), scrollView);
    platform::Constraints::make(scrollView).edges();
    const QSizeF screen = platform::mainScreenBounds().size();
    scrollView->setContentSize(screen);
    m_scrollView = scrollView;

    auto* content = new platform::Button;
    content->setObjectName(QStringLiteral("mainContentView"));
    platform::addSubview(scrollView->contentView(), content);
    platform::setFrame(content, QRectF(QPointF(0, 0), screen));
    BLControl::addActionHandler(content, [this](platform::Control*) { contentViewClick(); });
    m_mainContentView = content;
}

void BLLiveViewController::setupRoomContent(QWidget* parent)
{
    setUptextView(parent);
    setupLikeView(parent);
    setupCommentTableView(parent);
    // The like area overlaps the list's right end; its taps come first.
    m_likes->clikLikeView()->raise();

    m_toolBar = new BLLiveToolBar(m_isAnchor);
    m_toolBar->setDelegate(this);
    platform::addSubview(parent, m_toolBar);
    platform::Constraints::make(m_toolBar).left(0).right(0).bottom(0).height(BLLiveToolBar::kHeight);

    BLUser host = m_anchor.value_or(BLUser());
    if (!m_anchor)
        host.setUid(m_room.anthorUID());
    auto* card = new BLLiveInfomationView(host, m_room);
    card->setDelegate(this);
    platform::addSubview(parent, card);
    platform::Constraints::make(card).left(0).right(0).top(kLiveRoomViewsStyle.cardTop)
        .height(BLLiveInfomationView::kHeight);
    m_infoView = card;
    // On the short screens the card's frame reaches over the like area: a
    // listener's taps there are likes. The host cannot like, and its card
    // keeps the cancel button on top.
    if (!m_isAnchor)
        m_likes->clikLikeView()->raise();

    m_gifts->setupReceiveGiftView(parent, m_comments->listView());

    setupStateView(parent, host);

    setupOnlineUserView(parent);

    setupStartTimeLabel(parent);

    m_gifts->setupGiftView(view());
    keepCardClear();
}

// The host's avatar and the live's state, with the like and diamond counts
// below them.
void BLLiveViewController::setupStateView(QWidget* parent, const BLUser& host)
{
    auto* state = new BLLiveStateView;
    platform::setImageWithURL(state->avatarButton(), host.headImageURL(), platform::Button::Normal,
                              platform::Image::named(QString::fromLatin1(kLiveRoomViewsStyle.avatarPlaceholder)));
    state->titleLabel()->setText(stateTitle());
    if (m_isAnchor) {
        platform::setUserInteractionEnabled(state->avatarButton(), false);
    } else {
        BLControl::addActionHandler(state->avatarButton(), [this](platform::Control*) {
            BLClick::event(QString::fromLatin1(kLiveRoomViewsEvents.hostAvatar));
            BLUser host = m_anchor.value_or(BLUser());
            if (!m_anchor)
                host.setUid(m_room.anthorUID());
            clickUser(host);
        });
    }
    platform::addSubview(parent, state);
    platform::Constraints::make(state)
        .left(kLiveRoomViewsStyle.stateViewLeft)
        .top(kLiveRoomViewsStyle.stateViewTop)
        .height(BLLiveStateView::kHeight);
    m_stateView = state;

    auto makeCount = [&](const char* icon, const char* labelName, qint64 count, double left) {
        auto* image = new platform::ImageView(platform::Image::named(QString::fromUtf8(icon)));
        platform::addSubview(parent, image);
        const double side = kLiveRoomViewsStyle.countIconSide;
        platform::Constraints::make(image).left(left).top(kLiveRoomViewsStyle.countBoxTop).size(side, side);
        auto* label =
            BLLabel::labelWithText(BLString::stringWithCount(count), kLiveRoomViewsStyle.countFontSize, Qt::white);
        label->setObjectName(QString::fromUtf8(labelName));
        platform::addSubview(parent, label);
        platform::Constraints::make(label)
            .left(platform::rightOf(image), kLiveRoomViewsStyle.countLabelGap)
            .centerY(platform::centerYOf(image));
        return label;
    };
    const double countsLeft = kLiveRoomViewsStyle.stateViewLeft;
    m_likes->setCountLabel(
        makeCount(kLiveRoomViewsStyle.likeCountIcon, "likeCountLabel", m_likes->likeNumber(), countsLeft));
    m_gifts->setCountLabel(makeCount(kLiveRoomViewsStyle.diamondCountIcon, "diamondCountLabel",
                                     m_gifts->diamondNumber(), countsLeft + kLiveRoomViewsStyle.diamondCountOffset));
}

// The room's measures were drawn for taller screens. The card's avatar,
// title and name end 323 points from the top; on a 480-point screen the
// comment list (143 high, its bottom 50 above the screen's) would start at
// 287, over the title and name, and on 480- and 568-point screens a strip of
// two gift rows, 12 above the list, would cover the avatar or the title.
// There the strip shows one row (each gift still shows its 3 seconds,
// oldest first). On a 568-point screen that row fits 12 above the list as
// drawn. On a 480-point screen the list starts 7 points below the name (100
// high instead of 143) and the row takes that line while a gift shows, the
// list giving way to 12 below it (see placeCommentsBelowGifts). Nothing
// else moves, and the taller screens keep the measures as drawn.
void BLLiveViewController::keepCardClear()
{
    placeGiftStrip(m_statrTimeLabel);
    if (BLScreenSize::current() != BLScreenSize::Kind::H480 || !m_infoView || !m_comments->listView())
        return;
    placeCommentsBelowGifts(false);
    if (BLReceiveGiftView* strip = m_gifts->receiveGiftView())
        connect(strip, &BLReceiveGiftView::shownChanged, this, [this](bool shown) { placeCommentsBelowGifts(shown); });
}

// The gift strip, placed for a live on air, would cover the planned start
// time on all but the 736-point screen: with its second row on the 667
// screen, on the 568 one where the list reaches behind the start time, on
// the 480 one where the row takes the list's first line. While the start
// time shows the strip shows one row clear of it: on the 667 screen where
// the strip is drawn; on the 568 screen and the host's 480 one between the
// card's name and the start time (over the host's delete button, as where
// the row is drawn); on a listener's 480 screen, where the start time sits
// right under the name, below it, the list giving way as it does for the
// row on air. Once the start time goes the strip is placed as drawn again.
void BLLiveViewController::keepStartTimeClear(BLLiveLabel* startTime)
{
    placeGiftStrip(startTime);
    // The screen's parts outlive the label unless the screen goes, and
    // then the gift part goes first.
    connect(startTime, &QObject::destroyed, m_gifts.get(), [this] { placeGiftStrip(nullptr); });
}

// The strip's rows and bottom: two rows 12 above the comment list as drawn,
// one on the short screens (on the 480 one under the card's name), and
// clear of the start time while it shows.
void BLLiveViewController::placeGiftStrip(BLLiveLabel* startTime)
{
    BLReceiveGiftView* strip = m_gifts->receiveGiftView();
    platform::TableView* list = m_comments->listView();
    if (!strip || !list || !m_infoView)
        return;
    using Kind = BLScreenSize::Kind;
    const Kind screen = BLScreenSize::current();
    const double row = BLReceiveGiftView::kRowHeight;
    platform::Constraints place = platform::Constraints::make(strip);
    if (startTime && screen == Kind::H480 && !m_isAnchor) {
        place.height(row).bottom(platform::bottomOf(startTime), kLiveRoomViewsStyle.gapBelowStartTime + row);
    } else if (startTime && (screen == Kind::H480 || screen == Kind::H568)) {
        place.height(row).bottom(platform::topOf(startTime), -kLiveRoomViewsStyle.gapAboveStartTime);
    } else if (screen == Kind::H480) {
        place.height(row).bottom(platform::topOf(m_infoView), belowCardName() + row);
    } else {
        const bool oneRow = BLScreenSize::isShort(screen) || (startTime && screen == Kind::H667);
        place.height(oneRow ? row : row * BLReceiveGiftView::kVisibleRows)
            .bottom(platform::topOf(list), -kLiveRoomViewsStyle.gapAboveComments);
    }
}

double BLLiveViewController::belowCardName()
{
    return BLLiveInfomationView::kAvatarHeight + BLLiveInfomationView::kTitleHeight
           + BLLiveInfomationView::kNameHeight + kLiveRoomViewsStyle.shortScreenGapBelowName;
}

// On a 480-point screen: the list's top below the card's name, or 12 below
// the gift row while it shows; the newest line stays in view.
void BLLiveViewController::placeCommentsBelowGifts(bool giftsShown)
{
    platform::TableView* list = m_comments->listView();
    BLReceiveGiftView* strip = m_gifts->receiveGiftView();
    if (!list || !m_infoView)
        return;
    if (giftsShown && strip)
        platform::Constraints::make(list).top(platform::bottomOf(strip), kLiveRoomViewsStyle.gapAboveComments);
    else
        platform::Constraints::make(list).top(platform::topOf(m_infoView), belowCardName());
    if (auto* layout = platform::ConstraintLayout::of(list->parentWidget()))
        layout->layoutNow();
    m_comments->scrollToBottomAnimated(false);
}

QString BLLiveViewController::stateTitle() const
{
    // A listener sees a live on air only once told so (the room it opened,
    // the flow's liveOnAir); the host of a live that starts now counts down
    // into it.
    const bool onAir = m_room.roomState() == BLRoom::Living || (m_isAnchor && m_room.startNow());
    const char* title = onAir ? kLiveRoomViewsStyle.onAirTitle : kLiveRoomViewsStyle.notStartedTitle;
    return BLLocalizedString(QString::fromUtf8(title));
}

// The planned start time, 16 points below the card. On a 480-point screen
// the comment list starts under the card's name (keepCardClear) and would
// cover it there: the start time takes the list's first line instead,
// under the name, or on the host's screen under its delete button at the
// card's end. On the 480 and 568 screens the list reaches behind it, and
// its lines start below it while it shows.
void BLLiveViewController::setupStartTimeLabel(QWidget* parent)
{
    if (m_room.startNow() || m_room.roomState() == BLRoom::Living)
        return;
    auto* label = new BLLiveLabel;
    label->setObjectName(QStringLiteral("statrTimeLabel"));
    const QString pattern = QString::fromUtf8(kLiveRoomViewsStyle.startTimePattern);
    label->setText(BLLocalizedString(QString::fromUtf8(kLiveRoomViewsStyle.startTimePrefix))
                   + BLString::stringWithTime(double(m_room.liveStartTime()), pattern));
    platform::addSubview(parent, label);
    double belowCardTop = BLLiveInfomationView::kHeight + kLiveRoomViewsStyle.startTimeBelowCard;
    if (BLScreenSize::current() == BLScreenSize::Kind::H480)
        belowCardTop = m_isAnchor ? BLLiveInfomationView::kHeight + kLiveRoomViewsStyle.shortScreenStartTimeBelowCard
                                  : belowCardName();
    platform::Constraints::make(label)
        .centerX()
        .top(platform::topOf(m_infoView), belowCardTop)
        .height(kLiveRoomViewsStyle.startTimeHeight);
    m_statrTimeLabel = label;
    m_comments->keepLinesBelow(label);
    keepStartTimeClear(label);
}

// After a start that failed (refused, or its audio room not entered) the
// live has not started: the card offers the start again, with 删除预告,
// the planned time shows under it and the state reads not started, as
// before the tap.
void BLLiveViewController::offerStartAgain()
{
    m_room.setStartNow(false);
    if (m_infoView) {
        m_infoView->setupWithRoom(m_room);
        if (!m_statrTimeLabel)
            setupStartTimeLabel(m_infoView->parentWidget());
    }
    if (m_stateView)
        m_stateView->titleLabel()->setText(stateTitle());
}

void BLLiveViewController::setCloseButton()
{
    auto* close = new platform::Button;
    close->setObjectName(QStringLiteral("closeButton"));
    BLButton::setImageNormalNameHighlightedName(close, QString::fromLatin1(kLiveRoomViewsStyle.closeImage),
                                                QString::fromLatin1(kLiveRoomViewsStyle.closeImagePressed));
    QWidget* parent = m_isAnchor || !m_mainContentView ? view() : static_cast<QWidget*>(m_mainContentView);
    platform::addSubview(parent, close);
    platform::Constraints::make(close).right(0).top(kCloseButtonTop).size(kCloseButtonSide, kCloseButtonSide);
    BLControl::addActionHandler(close, [this](platform::Control*) { closeButtonTapped(); });
}
