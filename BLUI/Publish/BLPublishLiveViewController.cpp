/*
 * Builds the publish-live page and turns its fields into a create-room request. viewDidLoad calls
 * setupSubViews, which builds the cover button, the title and introduction text views, the time
 * and price rows and the publish button. Each of these is anchored to views made before it, so the
 * setup order is fixed. The cover, time and price pickers write back into the controller's fields
 * and labels through QPointer-guarded callbacks, and roomToCreate reads those same labels when
 * publishing. clickPublishButton checks the lengths and sends the room and cover through the live
 * service; didCreateRoom parses the answer and pushes the live room screen.
 */
#include "BLUI/Publish/BLPublishLiveViewController.h"

#include "BLBusiness/API/BLAPIResult.h"
#include "BLBusiness/Services/BLLiveService.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLClick.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLCore/NSDictionary+BL.h"
#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLFormatText.h"
#include "BLUI/Common/UIButton+BL.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Common/UIViewController+ImagePicker.h"
#include "BLUI/Live/BLLiveViewController.h"
#include "BLUI/Publish/BLDatePicker.h"
#include "BLUI/Publish/BLLiveActionLabel.h"
#include "BLUI/Publish/BLOnboardingViews.h"
#include "BLUI/Publish/BLPricePicker.h"
#include "BLUI/Common/BLPresentedPage.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

#include <QJsonObject>

namespace {

// The analytics events the page reports.
constexpr struct {
    const char* load = "load_publishlive";
    const char* cover = "click_publishlive_uploadcover";
    const char* time = "click_publishlive_timeset";
    const char* title = "click_publishlive_livetitle";
    const char* introduce = "click_publishlive_liveintro";
} kPublishLiveEvents;

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    const char* defaultCover = "icon_launch_live_default_cover_n";
    const char* timeIcon = "icon_launch_live_time_n";
    const char* priceIcon = "icon_launch_live_room_price_n";
    const char* coverHint = "添加封面";
    const char* titlePlaceholder = "输入直播间标题，燃！";
    const char* introducePlaceholder = "介绍下你的直播，快！";
    const char* publishTitle = "直播请求发布";
    double fontSize = 16;
    double hintFontSize = 12;
    double sideInset = 24;
    double coverTop = 70;
    double coverSize = 98;
    double coverHintBottom = 20;
    double titleLeft = 138;
    double titleRight = 25;
    double titleBottom = 22;
    double separatorTop = 19;
    double separatorHeight = 32;
    double priceHeight = 30;
    double introduceTop = 20;
    double introduceHeight = 136;
    double introduceAlpha = 0.2;
    double placeholderAlpha = 0.5;
    double buttonTop = 14;
    double buttonHeight = 44;
} kPublishLiveStyle;

// Event ids are plain ASCII, so a Latin-1 conversion keeps them unchanged.
void sendEvent(const char* eventId)
{
    BLClick::event(QString::fromLatin1(eventId));
}

} // namespace

BLPublishLiveViewController::BLPublishLiveViewController() = default;
BLPublishLiveViewController::~BLPublishLiveViewController() = default;

void BLPublishLiveViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLPublishLiveViewController"));
    setStatusBarStyle(StatusBarStyle::LightContent);
    BLOnboardingViews::addBackground(view());
    BLPresentedPage::addCloseButton(this);
    setupSubViews();
}

void BLPublishLiveViewController::viewWillAppear(bool animated)
{
    BLViewController::viewWillAppear(animated);
    // Sent from viewWillAppear, so it fires each time the page is about to show, not only after
    // its first load.
    sendEvent(kPublishLiveEvents.load);
}

// ---- Views -----------------------------------------------------------------

void BLPublishLiveViewController::setupSubViews()
{
    // The cover goes first because the title, introduction, rows and publish button are all
    // constrained to views made before them, and each later call reads the member an earlier one
    // set.
    setupCover();
    m_nameTextView = addTextView("nameTextView", kPublishLiveStyle.titlePlaceholder);
    // The title sits right of the cover (138 = 24 inset + 98 cover + 16 gap) and spans from the
    // cover's top to 22 points above its bottom, leaving that strip for the time row.
    platform::Constraints::make(m_nameTextView)
        .left(kPublishLiveStyle.titleLeft)
        .right(-kPublishLiveStyle.titleRight)
        .top(platform::topOf(m_coverButton), 0)
        .bottom(platform::bottomOf(m_coverButton), -kPublishLiveStyle.titleBottom);

    m_introduceTextView = addTextView("introduceTextView", kPublishLiveStyle.introducePlaceholder);
    m_introduceTextView->setBackgroundColor(BLColors::withAlpha(Qt::white, kPublishLiveStyle.introduceAlpha));
    // The introduction runs from the cover's left edge to the title's right edge, 20 points below
    // the cover and 136 points tall.
    platform::Constraints::make(m_introduceTextView)
        .left(platform::leftOf(m_coverButton), 0)
        .right(platform::rightOf(m_nameTextView), 0)
        .top(platform::bottomOf(m_coverButton), kPublishLiveStyle.introduceTop)
        .height(kPublishLiveStyle.introduceHeight);

    setupRows();
    setupPublishButton();
}

void BLPublishLiveViewController::setupCover()
{
    auto* cover = new platform::Button;
    cover->setObjectName(QStringLiteral("coverButton"));
    cover->setFocusPolicy(Qt::NoFocus);
    BLButton::setBackgroundImageNormalName(cover, QString::fromLatin1(kPublishLiveStyle.defaultCover));
    platform::addSubview(view(), cover);
    // Placed at 24, 70 and 98 points square; the title and the time row take their vertical extent
    // from it.
    platform::Constraints::make(cover)
        .left(kPublishLiveStyle.sideInset)
        .top(kPublishLiveStyle.coverTop)
        .size(kPublishLiveStyle.coverSize, kPublishLiveStyle.coverSize);
    BLControl::addActionHandler(cover, [this](platform::Control*) { pickCover(); });
    m_coverButton = cover;

    auto* hint = BLLabel::labelWithText(BLLocalizedString(kPublishLiveStyle.coverHint), kPublishLiveStyle.hintFontSize,
                                        Qt::white);
    hint->setObjectName(QStringLiteral("coverLabel"));
    // Lets taps on the hint fall through to the cover button under it, so the whole square opens
    // the picker.
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    platform::addSubview(cover, hint);
    // Centred horizontally inside the cover, 20 points above its bottom edge.
    platform::Constraints::make(hint).centerX(0).bottom(-kPublishLiveStyle.coverHintBottom);
    m_coverLabel = hint;
}

platform::TextView* BLPublishLiveViewController::addTextView(const char* name, const char* placeholder)
{
    auto* field = new platform::TextView;
    field->setObjectName(QString::fromLatin1(name));
    field->setFont(BLFont::fontOfSize(kPublishLiveStyle.fontSize));
    field->setTextColor(Qt::white);
    field->setBackgroundColor(Qt::transparent);
    field->setTintColor(BLColors::kTheme);
    // Focus comes from a touch, never from the window's activation.
    field->setFocusPolicy(Qt::ClickFocus);
    // The text view's own placeholder: it wraps where one line is too
    // narrow (the title on a 320-point screen).
    field->setPlaceholder(BLLocalizedString(placeholder));
    // The placeholder uses the same font as typed text, in half-transparent white.
    field->setPlaceholderColor(BLColors::withAlpha(Qt::white, kPublishLiveStyle.placeholderAlpha));
    field->setPlaceholderFont(field->font());
    // As delegate, the page receives textViewDidBeginEditing for both views and sends the matching
    // analytics event.
    field->setDelegate(this);
    platform::addSubview(view(), field);
    return field;
}

void BLPublishLiveViewController::setupRows()
{
    m_timeView = new BLLiveActionLabel;
    m_timeView->setObjectName(QStringLiteral("timeView"));
    m_timeView->imageView()->setImageNamed(QString::fromLatin1(kPublishLiveStyle.timeIcon));
    // Starts as kNowText; roomToCreate compares this label against that text to decide between
    // "now" (-1) and the picked time.
    m_timeView->nameLabel()->setText(BLLocalizedString(kNowText));
    platform::addSubview(view(), m_timeView);
    // Fills the 22-point strip between the title's bottom and the cover's bottom.
    platform::Constraints::make(m_timeView)
        .left(platform::leftOf(m_nameTextView), 0)
        .top(platform::bottomOf(m_nameTextView), 0)
        .bottom(platform::bottomOf(m_coverButton), 0);
    m_timeView->addAction([this] { showDatePicker(); });

    // Every live is free: the price row and its separator stay hidden.
    auto* separator = new platform::View;
    separator->setObjectName(QStringLiteral("separatorView"));
    separator->setBackgroundColor(BLColors::withAlpha(Qt::white, kPublishLiveStyle.placeholderAlpha));
    platform::addSubview(view(), separator);
    // A 1 x 32 line at the cover's right edge, 19 points below it; the price row centres on it
    // vertically.
    platform::Constraints::make(separator)
        .right(platform::rightOf(m_coverButton), 0)
        .top(platform::bottomOf(m_coverButton), kPublishLiveStyle.separatorTop)
        .size(1, kPublishLiveStyle.separatorHeight);
    separator->hide();

    m_priceView = new BLLiveActionLabel;
    m_priceView->setObjectName(QStringLiteral("priceView"));
    m_priceView->imageView()->setImageNamed(QString::fromLatin1(kPublishLiveStyle.priceIcon));
    // Though hidden, the row is still built, and its label text still feeds the price in
    // roomToCreate.
    m_priceView->nameLabel()->setText(BLLocalizedString(kFreeText));
    platform::addSubview(view(), m_priceView);
    platform::Constraints::make(m_priceView)
        .left(platform::leftOf(m_coverButton), 0)
        .centerY(platform::centerYOf(separator), 0)
        .height(kPublishLiveStyle.priceHeight);
    m_priceView->addAction([this] { showPricePicker(); });
    m_priceView->hide();
}

void BLPublishLiveViewController::setupPublishButton()
{
    auto* button = BLOnboardingViews::makePillButton(BLLocalizedString(kPublishLiveStyle.publishTitle));
    button->setObjectName(QStringLiteral("publishButton"));
    platform::addSubview(view(), button);
    platform::Constraints::make(button)
        .left(kPublishLiveStyle.sideInset)
        .right(-kPublishLiveStyle.sideInset)
        .top(platform::bottomOf(m_introduceTextView), kPublishLiveStyle.buttonTop)
        .height(kPublishLiveStyle.buttonHeight);
    BLControl::addActionHandler(button, [this](platform::Control*) { clickPublishButton(); });
    m_publishButton = button;
}

void BLPublishLiveViewController::textViewDidBeginEditing(platform::TextView* textView)
{
    // Only these two views have this page as delegate; each one sends its own event.
    if (textView == m_nameTextView)
        sendEvent(kPublishLiveEvents.title);
    else if (textView == m_introduceTextView)
        sendEvent(kPublishLiveEvents.introduce);
}

void BLPublishLiveViewController::endEditing()
{
    // Both views are QPointers, so each is checked before resigning. This runs before every picker
    // so the keyboard is down before an overlay appears.
    if (m_nameTextView)
        m_nameTextView->resignFirstResponder();
    if (m_introduceTextView)
        m_introduceTextView->resignFirstResponder();
}

// ---- Cover, time and price -------------------------------------------------

void BLPublishLiveViewController::pickCover()
{
    sendEvent(kPublishLiveEvents.cover);
    endEditing();
    // The picker answers later; the QPointer drops the answer if the page was destroyed in the
    // meantime.
    QPointer<BLPublishLiveViewController> self(this);
    // Presents from the navigation controller when there is one, otherwise from the page itself.
    platform::ViewController* presenter = navigationController();
    BLImagePicker::showImagePickerActionSheetWithAllowsEditing(presenter ? presenter : this, true,
                                                               [self](const QImage& image) {
                                                                   if (self)
                                                                       self->didPickCover(image);
                                                               });
}

void BLPublishLiveViewController::didPickCover(const QImage& image)
{
    // A null image changes nothing: the previous cover and hint stay.
    if (image.isNull())
        return;
    // Kept apart from the button's picture because clickPublishButton sends m_coverImage along
    // with the room.
    m_coverImage = image;
    if (m_coverLabel)
        m_coverLabel->hide();
    if (m_coverButton)
        m_coverButton->setBackgroundImage(platform::Image(image), platform::Button::Normal);
}

void BLPublishLiveViewController::showDatePicker()
{
    sendEvent(kPublishLiveEvents.time);
    endEditing();
    QPointer<BLPublishLiveViewController> self(this);
    // The picker reports the text to show and the time in seconds. Both are stored together, since
    // roomToCreate reads the label to decide whether the seconds are used.
    auto* picker = new BLDatePicker([self](const QString& shown, double seconds) {
        if (!self)
            return;
        if (self->m_timeView)
            self->m_timeView->nameLabel()->setText(shown);
        self->m_startTimeInter = seconds;
    });
    // The picker covers the whole page; layoutIfNeeded applies its edge constraints at once rather
    // than at the next layout pass.
    platform::addSubview(view(), picker);
    platform::Constraints::make(picker).edges();
    platform::layoutIfNeeded(view());
}

void BLPublishLiveViewController::showPricePicker()
{
    endEditing();
    if (!m_priceView)
        return;
    QPointer<BLPublishLiveViewController> self(this);
    // Opens with the label's current text, so the picker starts from the shown price.
    auto* picker = new BLPricePicker(m_priceView->nameLabel()->text(), [self](const QString& price) {
        if (self && self->m_priceView)
            self->m_priceView->nameLabel()->setText(price);
    });
    platform::addSubview(view(), picker);
    platform::Constraints::make(picker).edges();
    platform::layoutIfNeeded(view());
}

// ---- Publish ---------------------------------------------------------------

BLRoom BLPublishLiveViewController::roomToCreate() const
{
    BLRoom room;
    const QString title = m_nameTextView ? m_nameTextView->text() : QString();
    const QString introduce = m_introduceTextView ? m_introduceTextView->text() : QString();
    // Without a time row the shown text is taken as kNowText, so the start time falls back to -1.
    const QString shownTime = m_timeView ? m_timeView->nameLabel()->text() : BLLocalizedString(kNowText);
    // Example: a picked 3600.5 seconds becomes 3600500 ms. While the label still shows kNowText
    // the value is -1, whatever m_startTimeInter holds.
    room.setLiveStartTime(shownTime == BLLocalizedString(kNowText) ? -1 : qint64(m_startTimeInter * 1000));
    // The title is taken as typed. An empty introduction is replaced by kDefaultIntroduce, with
    // the user's name in the first %@ and the title in the second.
    room.setTitle(title);
    // One substitution pass: a "%@" in a nickname stays as typed.
    room.setIntroduce(!introduce.isEmpty() ? introduce
                                           : BLFormatText::filled(BLFormatText::localized(kDefaultIntroduce), {BLUserInfo::user().name(), title}));
    // The price comes from the price row's label text, or 0 when the row is gone.
    room.setPrice(m_priceView ? BLDictionary::leadingDouble(m_priceView->nameLabel()->text()) : 0);
    return room;
}

void BLPublishLiveViewController::clickPublishButton()
{
    // One create at a time: a second tap would make a second room.
    if (m_isPublishing || !m_nameTextView || !m_introduceTextView)
        return;
    // Lengths are QString sizes, that is, UTF-16 units. A 31-unit title is refused with a toast
    // and nothing is sent; a character outside the BMP counts as two.
    if (m_nameTextView->text().size() > kMaxTitleLength) {
        BLToast::showToast(BLLocalizedString(kTitleTooLong));
        return;
    }
    if (m_introduceTextView->text().size() > kMaxIntroduceLength) {
        BLToast::showToast(BLLocalizedString(kIntroduceTooLong));
        return;
    }
    // Set before the request and cleared only in didCreateRoom, so taps during the round trip
    // return at the first check.
    m_isPublishing = true;
    BLToast::showProgress(BLLocalizedString(kCreatingProgress), view());
    // Kept: the answer must come (and hide the progress) also when the page
    // has gone meanwhile.
    QPointer<BLPublishLiveViewController> self(this);
    // keepAlive holds the service for the whole call even though the page owns it. roomToCreate is
    // evaluated now, from the fields as they are at the tap.
    keepAlive(m_liveService)->createRoom(roomToCreate(), m_coverImage, [self](const BLAnswer<QJsonValue>& answer) {
        // Hidden first, on every answer, whether or not the page still exists.
        BLToast::hideProgress();
        // If the page is gone, a success is dropped silently and only a failure still shows its
        // message.
        if (self)
            self->didCreateRoom(answer);
        else if (!answer.succeeded())
            BLToast::showToast(answer.message);
    });
}

void BLPublishLiveViewController::didCreateRoom(const BLAnswer<QJsonValue>& answer)
{
    // Cleared before any check, so both a failed answer and an unparsable one let the user publish
    // again.
    m_isPublishing = false;
    if (!answer.succeeded()) {
        BLToast::showToast(answer.message);
        return;
    }
    // A missing value becomes an empty object, which skips parsing and ends in the parse-error
    // toast.
    const QJsonObject data = answer.value.value_or(QJsonValue()).toObject();
    const std::optional<BLRoom> room = data.isEmpty() ? std::nullopt : BLRoom::parse(data);
    // A room the screens cannot address is no room.
    if (!room || room->roomID() <= 0) {
        BLToast::showToast(BLLocalizedString(kParseError));
        return;
    }
    // Stored before the push, because showLiveViewController reads the room from m_room.
    m_room = room;
    showLiveViewController();
}

void BLPublishLiveViewController::showLiveViewController()
{
    // Without a room or a navigation controller nothing is pushed, and the page stays as it is.
    if (!m_room || !navigationController())
        return;
    auto* live = new BLLiveViewController(*m_room, BLUserInfo::user());
    // After the init, which turns it on for a host's own room.
    live->setIsPush(false);
    // Pushed animated onto the page's own navigation stack, over this page.
    navigationController()->pushViewController(live, true);
}
