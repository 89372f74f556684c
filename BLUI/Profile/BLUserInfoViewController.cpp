/*
 * The profile edit page: an avatar button, a nickname field and an introduction view, each text
 * input with a remaining-length counter, and two sex buttons, all filled from the user passed in.
 * Edits stay local until Save: the texts stay in their fields, the sex in m_sex, and a picked
 * avatar as JPEG bytes in m_avatarData. Save sends them in one update through the me service, and
 * a successful answer pops the page. On small screens the avatar moves while the keyboard shows.
 * Keyboard observers are taken in viewWillAppear and dropped in viewWillDisappear.
 */
#include "BLUI/Profile/BLUserInfoViewController.h"

#include "BLBusiness/Services/BLMeService.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLCore/NSString+BL.h"
#include "BLCore/UIFont+BL.h"
#include "BLCore/UIImage+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLScreenSize.h"
#include "BLUI/Common/UIButton+BL.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Common/UIViewController+ImagePicker.h"
#include "BLUI/Common/BLFormatText.h"
#include "BLUI/Common/BLRoundedImage.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"

#include <QFontMetricsF>
#include <QTextDocument>

#include <cmath>

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double avatarSide = 98;
    double fieldWidth = 280;
    double fieldHeight = 40;
    double keyboardAnimation = 0.5;
} kUserInfoStyle;

// What the avatar picture is sent as, apart from the look.
constexpr struct {
    int jpegQuality = 50;
} kAvatarUpload;

} // namespace

BLUserInfoViewController::BLUserInfoViewController(const BLUser& user)
    : m_user(user)
    , m_sex(int(user.sex()))
{
}

BLUserInfoViewController::~BLUserInfoViewController() = default;

std::optional<double> BLUserInfoViewController::keyboardAvatarTop(double screenHeight, bool introductionFocused)
{
    // Only the two smallest screen kinds move the avatar. On H480 it goes to -60 with the
    // introduction focused, else to 20. On H568 it goes to 30, else back to kAvatarTop. Any other
    // height gives nothing, so the avatar stays put.
    if (BLScreenSize::kindOf(screenHeight) == BLScreenSize::Kind::H480)
        return introductionFocused ? -60 : 20;
    if (BLScreenSize::kindOf(screenHeight) == BLScreenSize::Kind::H568)
        return introductionFocused ? 30 : kAvatarTop;
    return std::nullopt;
}

QString BLUserInfoViewController::remainingText(int remaining)
{
    return BLFormatText::filled(BLFormatText::localized(kRemainingFormat), {QString::number(remaining)});
}

void BLUserInfoViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLUserInfoViewController"));
    platform::setBackgroundColor(view(), Qt::white);
    setupViews();
    addNavigation();
    setTitle(BLFormatText::localized(kTitle));

    auto* save = new platform::Button;
    save->setObjectName(QStringLiteral("saveButton"));
    save->setTitle(BLFormatText::localized("保存"));
    save->setTitleFont(BLFont::fontOfSize(16));
    save->setTitleColor(BLColors::kTheme);
    save->setBackgroundColor(Qt::transparent);
    BLControl::addActionHandler(save, [this](platform::Control*) { saveUserInfo(); });
    addNavigationRightView(save, QSizeF(44, 44), 14);

    // Content is set after setupViews, so every widget it writes already exists.
    setupContent(m_user);
}

void BLUserInfoViewController::viewWillAppear(bool animated)
{
    BLViewController::viewWillAppear(animated);
    auto& center = platform::NotificationCenter::defaultCenter();
    QPointer<BLUserInfoViewController> self(this);
    const auto observe = [&](const char* name, void (BLUserInfoViewController::*handler)()) {
        // Handlers are reached through a QPointer, so a notification arriving after the page is
        // gone does nothing.
        return platform::ObserverToken(center.addObserver(QString::fromLatin1(name), [self, handler](const auto&) {
            if (self)
                (self.data()->*handler)();
        }));
    };
    m_didShow = observe(platform::Keyboard::kDidShowNotification, &BLUserInfoViewController::keyboardDidShown);
    // Will-show and will-hide are observed only on screens where keyboardAvatarTop gives a
    // position; elsewhere only the counter refresh on did-show runs.
    if (keyboardAvatarTop(platform::mainScreenBounds().height(), false)) {
        m_willShow = observe(platform::Keyboard::kWillShowNotification, &BLUserInfoViewController::keyboardWillShown);
        m_willHide = observe(platform::Keyboard::kWillHideNotification, &BLUserInfoViewController::keyboardWillBeHidden);
    }
}

void BLUserInfoViewController::viewWillDisappear(bool animated)
{
    BLViewController::viewWillDisappear(animated);
    // Each token is emptied, so the next viewWillAppear starts without the ones taken before.
    m_didShow = platform::ObserverToken();
    m_willShow = platform::ObserverToken();
    m_willHide = platform::ObserverToken();
}

// ---- Views -----------------------------------------------------------------

void BLUserInfoViewController::setupViews()
{
    auto* avatar = new platform::Button;
    avatar->setObjectName(QStringLiteral("avatarButton"));
    avatar->setFocusPolicy(Qt::NoFocus);
    BLButton::setBackgroundImageNormalName(avatar, QStringLiteral("icon_login_upload_n"));
    // The elliptic mask over the 98-by-98 square makes the avatar button round.
    avatar->setMask(QRegion(0, 0, int(kUserInfoStyle.avatarSide), int(kUserInfoStyle.avatarSide), QRegion::Ellipse));
    platform::addSubview(view(), avatar);
    m_avatarButton = avatar;
    moveAvatarTop(kAvatarTop);
    BLControl::addActionHandler(avatar, [this](platform::Control*) {
        QPointer<BLUserInfoViewController> self(this);
        // The picker is shown from the navigation controller when there is one, else from this
        // page; the result is passed on only while the page still exists.
        platform::ViewController* presenter = navigationController();
        BLImagePicker::showImagePickerActionSheetWithAllowsEditing(presenter ? presenter : this, true,
                                                                   [self](const QImage& image) {
                                                                       if (self)
                                                                           self->didPickAvatar(image);
                                                                   });
    });

    auto* hint = BLLabel::labelWithText(BLFormatText::localized("上传头像"), 12, BLColors::kLine);
    hint->setObjectName(QStringLiteral("titleLabel"));
    hint->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(avatar, hint);
    // The upload hint sits inside the avatar, 17 points above its bottom; a shown or picked
    // picture clears it.
    platform::Constraints::make(hint).centerX().bottom(-17);
    m_titleLabel = hint;

    auto* nickname = new platform::TextField;
    nickname->setObjectName(QStringLiteral("nicknameTextfield"));
    nickname->setFont(BLFont::fontOfSize(16));
    nickname->setTextColor(BLColors::kText);
    nickname->setTintColor(BLColors::kTheme);
    nickname->setTextAlignment(Qt::AlignHCenter);
    nickname->setPlaceholder(BLFormatText::localized("设置个昵称吧"));
    nickname->setPlaceholderColor(BLColors::kLine);
    nickname->setFocusPolicy(Qt::ClickFocus);
    nickname->setDelegate(this);
    platform::addSubview(view(), nickname);
    platform::Constraints::make(nickname).centerX().top(platform::bottomOf(avatar), 34).size(kUserInfoStyle.fieldWidth, kUserInfoStyle.fieldHeight);
    // Each change of the nickname goes to textFieldDidChange, which trims it and updates its
    // counter.
    connect(nickname, &platform::TextField::editingChanged, this, [this] { textFieldDidChange(); });
    m_nicknameTextfield = nickname;

    platform::View* nicknameLine = newLine(nickname, 12);
    // The counter starts at the limit minus the user's name length in UTF-16 units, and stays
    // hidden until the field is edited.
    m_nicknameLengthLabel = newCounter(nicknameLine, kNicknameLimit - int(m_user.name().size()));
    m_nicknameLengthLabel->setObjectName(QStringLiteral("nicknameLengthLabel"));

    auto* summary = new platform::TextView;
    summary->setObjectName(QStringLiteral("summaryTextView"));
    summary->setFont(BLFont::fontOfSize(16));
    summary->setTintColor(BLColors::kTheme);
    summary->setTextAlignment(Qt::AlignHCenter);
    summary->setPlaceholder(BLFormatText::localized("请输入个人简介"));
    summary->setPlaceholderColor(BLColors::kLine);
    summary->setPlaceholderFont(BLFont::fontOfSize(16));
    summary->setFocusPolicy(Qt::ClickFocus);
    showOneWholeLine(summary);
    summary->setDelegate(this);
    platform::addSubview(view(), summary);
    // The introduction sits 16 points below the nickname's counter.
    platform::Constraints::make(summary).centerX().top(platform::bottomOf(m_nicknameLengthLabel), 16)
        .size(kUserInfoStyle.fieldWidth, kUserInfoStyle.fieldHeight);
    m_summaryTextView = summary;

    platform::View* summaryLine = newLine(summary, 12);
    m_summaryLengthLabel = newCounter(summaryLine, kSummaryLimit - int(m_user.introduction().size()));
    m_summaryLengthLabel->setObjectName(QStringLiteral("summaryLengthLabel"));

    m_manButton = newSexButton("manButton", "icon_data_man", "男");
    // The two buttons sit 50 points on each side of the view's centre, 30 points below the
    // introduction's line.
    platform::Constraints::make(m_manButton).right(platform::centerXOf(view()), -50)
        .top(platform::bottomOf(summaryLine), 30).size(50, 40);
    m_womanButton = newSexButton("womanButton", "icon_data_woman", "女");
    platform::Constraints::make(m_womanButton).left(platform::centerXOf(view()), 50)
        .top(platform::bottomOf(summaryLine), 30).size(50, 40);
}

void BLUserInfoViewController::showOneWholeLine(platform::TextView* textView)
{
    // The field is one line and a bit high: show exactly one line, centred,
    // so that no line is cut through, and the text scrolls line by line to
    // the one being typed.
    textView->document()->setDocumentMargin(0);
    // The line height is rounded up to whole points. With the 40-point field and a 22-point line,
    // the inset is 9 above and 9 below. With a 23-point line, floor(8.5) gives 8 above and 9
    // below.
    const double lineHeight = std::ceil(QFontMetricsF(textView->font()).height());
    const double inset = std::max(0.0, std::floor((kUserInfoStyle.fieldHeight - lineHeight) / 2));
    textView->setTextContainerInset({inset, 0, kUserInfoStyle.fieldHeight - lineHeight - inset, 0});
}

platform::View* BLUserInfoViewController::newLine(QWidget* below, double gap)
{
    auto* line = new platform::View;
    line->setBackgroundColor(BLColors::kBackground);
    platform::addSubview(view(), line);
    // A half-point line, inset 24 points from each side, placed the given gap below the widget.
    platform::Constraints::make(line).left(24).right(-24).top(platform::bottomOf(below), gap).height(0.5);
    return line;
}

platform::Label* BLUserInfoViewController::newCounter(QWidget* line, int remaining)
{
    auto* counter = BLLabel::labelWithText(remainingText(remaining), 12, BLColors::kLine);
    counter->setHidden(true);
    platform::addSubview(view(), counter);
    // Right-aligned with its line's right end, 2 points below it.
    platform::Constraints::make(counter).right(platform::rightOf(line)).top(platform::bottomOf(line), 2);
    return counter;
}

platform::Button* BLUserInfoViewController::newSexButton(const char* name, const char* image, const char* title)
{
    auto* button = new platform::Button;
    button->setObjectName(QString::fromLatin1(name));
    button->setFocusPolicy(Qt::NoFocus);
    const QString base = QString::fromLatin1(image);
    // The image names are the given base with "_n" for normal and "_s" for selected.
    BLButton::setImageNormalNameSelectedName(button, base + QStringLiteral("_n"), base + QStringLiteral("_s"));
    button->setTitle(BLFormatText::localized(title));
    button->setTitleColor(BLColors::kLine);
    button->setTitleFont(BLFont::fontOfSize(14));
    button->setBackgroundColor(Qt::transparent);
    BLButton::layoutButtonWithImageStyle(button, 1, 10);
    platform::addSubview(view(), button);
    BLControl::addActionHandler(button, [this](platform::Control* tapped) {
        sexSelected(static_cast<platform::Button*>(tapped));
    });
    return button;
}

void BLUserInfoViewController::setupContent(const BLUser& user)
{
    if (!user.headImageURL().isEmpty()) {
        QPointer<BLUserInfoViewController> self(this);
        // The remote avatar is loaded for the Selected state, and its completion redraws it
        // through showAvatar as the round Normal background.
        platform::setImageWithURL(m_avatarButton, user.headImageURL(), platform::Button::Selected, platform::Image(),
                                  [self](const QImage& image, bool) {
                                      if (self)
                                          self->showAvatar(image);
                                  });
    }
    m_nicknameTextfield->setText(user.name());
    m_summaryTextView->setText(user.introduction());
    // Sex 1 selects the man button and 2 the woman button; any other value selects neither, and
    // m_sex keeps that value until a button is tapped.
    m_manButton->setSelected(user.sex() == 1);
    m_womanButton->setSelected(user.sex() == 2);
}

void BLUserInfoViewController::showAvatar(const QImage& image)
{
    m_titleLabel->setText(QString());
    BLButton::clearContents(m_avatarButton);
    // A null image leaves the avatar with an empty background.
    m_avatarButton->setBackgroundImage(image.isNull() ? platform::Image()
                                                      : platform::Image(BLRoundedImage::circleImage(image, kUserInfoStyle.avatarSide)),
                                       platform::Button::Normal);
}

void BLUserInfoViewController::moveAvatarTop(double top)
{
    // Called at setup and on every keyboard show and hide, with the top to use.
    platform::Constraints::make(m_avatarButton).centerX().top(top).size(kUserInfoStyle.avatarSide, kUserInfoStyle.avatarSide);
}

// ---- Input -----------------------------------------------------------------

void BLUserInfoViewController::textFieldDidChange()
{
    // An input method still composing owns the text until it commits.
    if (!m_nicknameTextfield->hasMarkedText() && m_nicknameTextfield->text().size() > kNicknameLimit)
        m_nicknameTextfield->setText(BLString::cutAtCharacterBoundary(m_nicknameTextfield->text(), kNicknameLimit));
    // Lengths count UTF-16 units; while text is still being composed, the counter can go negative.
    m_nicknameLengthLabel->setText(remainingText(kNicknameLimit - int(m_nicknameTextfield->text().size())));
}

void BLUserInfoViewController::textViewDidChange(platform::TextView* textView)
{
    // Only the introduction view is handled; other text views are ignored.
    if (textView != m_summaryTextView)
        return;
    if (!textView->hasMarkedText() && textView->text().size() > kSummaryLimit)
        textView->setText(BLString::cutAtCharacterBoundary(textView->text(), kSummaryLimit));
    m_summaryLengthLabel->setText(remainingText(kSummaryLimit - int(textView->text().size())));
}

bool BLUserInfoViewController::textFieldShouldBeginEditing(platform::TextField*)
{
    // Each counter shows only while its input is being edited.
    m_nicknameLengthLabel->setHidden(false);
    return true;
}

bool BLUserInfoViewController::textFieldShouldEndEditing(platform::TextField*)
{
    m_nicknameLengthLabel->setHidden(true);
    return true;
}

bool BLUserInfoViewController::textViewShouldBeginEditing(platform::TextView*)
{
    m_summaryLengthLabel->setHidden(false);
    return true;
}

bool BLUserInfoViewController::textViewShouldEndEditing(platform::TextView*)
{
    m_summaryLengthLabel->setHidden(true);
    return true;
}

bool BLUserInfoViewController::textViewShouldChangeTextInRange(platform::TextView*, const platform::TextRange&,
                                                               const QString&)
{
    // Every pending change shows the counter, whatever its state before.
    m_summaryLengthLabel->setHidden(false);
    return true;
}

void BLUserInfoViewController::sexSelected(platform::Button* button)
{
    // A tap on the button already selected changes nothing.
    if (!button || button->isSelected())
        return;
    const bool man = button == m_manButton;
    // 1 stands for the man button and 2 for the woman button, as setupContent reads them.
    m_sex = man ? 1 : 2;
    m_manButton->setSelected(man);
    m_womanButton->setSelected(!man);
}

void BLUserInfoViewController::didPickAvatar(const QImage& image)
{
    // A null image keeps the current avatar and its data.
    if (image.isNull())
        return;
    m_titleLabel->setText(QString());
    BLButton::clearContents(m_avatarButton);
    m_avatarButton->setBackgroundImage(platform::Image(BLRoundedImage::circleImage(image, kUserInfoStyle.avatarSide)),
                                       platform::Button::Normal);
    // The picked picture is kept as JPEG at quality 50 and sent only on save.
    m_avatarData = BLImage::jpegData(image, kAvatarUpload.jpegQuality);
}

// ---- Keyboard --------------------------------------------------------------

void BLUserInfoViewController::keyboardDidShown()
{
    if (m_summaryTextView->isFirstResponder()) {
        const int length = int(m_summaryTextView->text().size());
        // The counter is refreshed only when the text is within the limit; an overlong text leaves
        // it as it was.
        if (length <= kSummaryLimit)
            m_summaryLengthLabel->setText(remainingText(kSummaryLimit - length));
    } else if (m_nicknameTextfield->hasFocus()) {
        const int length = int(m_nicknameTextfield->text().size());
        if (length <= kNicknameLimit)
            m_nicknameLengthLabel->setText(remainingText(kNicknameLimit - length));
    }
}

void BLUserInfoViewController::keyboardWillShown()
{
    // Where keyboardAvatarTop gives no position the avatar stays; otherwise the new top is
    // animated in over half a second.
    const auto top = keyboardAvatarTop(platform::mainScreenBounds().height(), m_summaryTextView->isFirstResponder());
    if (!top)
        return;
    moveAvatarTop(*top);
    platform::animate(kUserInfoStyle.keyboardAnimation, [this] { platform::layoutIfNeeded(view()); });
}

void BLUserInfoViewController::keyboardWillBeHidden()
{
    // The avatar returns to its resting top, animated the same way.
    moveAvatarTop(kAvatarTop);
    platform::animate(kUserInfoStyle.keyboardAnimation, [this] { platform::layoutIfNeeded(view()); });
}

// ---- Save ------------------------------------------------------------------

void BLUserInfoViewController::saveUserInfo()
{
    // A fresh user holds only the edited fields: name, introduction, avatar bytes and sex.
    BLUser user;
    user.setName(m_nicknameTextfield->text());
    user.setIntroduction(m_summaryTextView->text());
    user.setAvatarData(m_avatarData);
    user.setSex(m_sex);
    // The progress indicator shows until the answer arrives, and is hidden on success and failure
    // alike.
    BLToast::showProgress(QString());
    // Kept: the session store takes the answer and the user sees its toast
    // also after the page went.
    QPointer<BLUserInfoViewController> self(this);
    keepAlive(m_meService)->updateUserInfo(user, [self](const BLAnswer<BLUser>& answer) {
        BLToast::hideProgress();
        if (!answer.succeeded()) {
            BLToast::showToast(answer.message);
            return;
        }
        BLToast::showToast(BLFormatText::localized(kSaved));
        // The page pops only if it still exists and sits in a navigation stack; the toast shows
        // either way.
        if (self && self->navigationController())
            self->navigationController()->popViewController(true);
    });
}
