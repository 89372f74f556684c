/*
 * Builds and runs the invite-code page. setupViews lays out the background, close button and
 * picture card, a hint with a highlighted part, four scaled one-character fields, and a disabled
 * confirm button below the card; viewDidLoad then focuses the first field. Each field's delegate
 * is this page, so every edit goes through textFieldShouldChangeCharactersInRange. That hook
 * writes the character itself, moves the focus and turns the button on or off. The button reports
 * a click event and calls checkInviteCode, which joins the four fields into one code. The answer
 * callback stores the host flag and, if the page still exists, hides the keyboard and pushes the
 * publish page.
 */
#include "BLUI/Publish/BLEnterInviteCodeViewController.h"

#include "BLBusiness/Services/BLInviteCodeService.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLClick.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLCore/UIColor+BL.h"
#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Publish/BLDoneSummaryViewController.h"
#include "BLUI/Publish/BLOnboardingViews.h"
#include "BLUI/Publish/BLPublishLiveViewController.h"
#include "BLUI/Common/BLPresentedPage.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/LinkLabel.h"
#include "platform/ui/NavigationController.h"

namespace {

// The analytics events the page reports.
constexpr struct {
    // Reported on every viewWillAppear, not only on the first load.
    const char* load = "load_invitation";
    // Reported on each confirm tap, before the check's own repeat guard.
    const char* confirm = "click_invitation_confirm";
} kInviteEntryEvents;

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    const char* picture = "icon_bro_popup_invitation_system";
    double hintTop = 80;
    double hintInset = 10;
    double hintFontSize = 16;
    double fieldsTop = 120;
    double fieldsBottom = 24;
    double outerGap = 20;
    double innerGap = 10;
    // Field measures on the 375-point-wide screen; others scale with the width.
    double measuredWidth = 375;
    double fieldWidth = 52;
    double fieldHeight = 68;
    double fieldFontSize = 34;
} kInviteEntryStyle;

// Scales by screen width against the 375-point design. For example, on a 414-point screen the
// field width of 52 becomes 414 / 375 × 52 ≈ 57.4, and on a 320-point screen it becomes about
// 44.4.
double scaled(double points)
{
    return platform::mainScreenBounds().width() / kInviteEntryStyle.measuredWidth * points;
}

} // namespace

BLEnterInviteCodeViewController::BLEnterInviteCodeViewController()
    : m_keyboardShift({.margin = 9, .duration = 0.15, .moveOnlyWhenCovered = false})
{
}

BLEnterInviteCodeViewController::~BLEnterInviteCodeViewController() = default;

void BLEnterInviteCodeViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLEnterInviteCodeViewController"));
    setStatusBarStyle(StatusBarStyle::LightContent);
    setupViews();
    // Focus comes after setupViews, because the fields are created there.
    focusField(0);
}

void BLEnterInviteCodeViewController::viewWillAppear(bool animated)
{
    BLViewController::viewWillAppear(animated);
    BLClick::event(QString::fromLatin1(kInviteEntryEvents.load));
    initKeyBoardNotification();
}

void BLEnterInviteCodeViewController::initKeyBoardNotification()
{
    m_keyboardShift.start();
}

void BLEnterInviteCodeViewController::viewWillDisappear(bool animated)
{
    BLViewController::viewWillDisappear(animated);
    m_keyboardShift.stop();
}

// Takes a 1-based number: 1 returns the leftmost field, and anything outside 1 to 4 returns null.
// A field that has been destroyed also reads as null through its QPointer.
platform::TextField* BLEnterInviteCodeViewController::numberTextField(int number) const
{
    if (number < 1 || number > kCodeLength)
        return nullptr;
    return m_fields[number - 1];
}

// ---- Views -----------------------------------------------------------------

void BLEnterInviteCodeViewController::setupViews()
{
    BLOnboardingViews::addBackground(view());
    BLPresentedPage::addCloseButton(this);
    const BLOnboardingViews::CardGroup card = BLOnboardingViews::addCardGroup(view(),
                                                                              QString::fromLatin1(kInviteEntryStyle.picture));
    m_backgroundTopView = card.group;
    setupHint(card.group);
    setupFields(card.group);
    // All four fields share the same top and height, so the first one stands for the whole row
    // when the card's bottom is pinned 24 points below it.
    BLOnboardingViews::pinCardBottom(card, m_fields[0], kInviteEntryStyle.fieldsBottom);
    setupOkButton();
    // The shift needs the confirm button, so it is attached after setupOkButton.
    m_keyboardShift.attach(view(), card.group, m_okButton);
}

void BLEnterInviteCodeViewController::setupHint(QWidget* group)
{
    auto* hint = new platform::LinkLabel;
    hint->setObjectName(QStringLiteral("hintLabel"));
    const QString whole = BLLocalizedString(kHintText);
    const QString highlight = BLLocalizedString(kHintHighlight);
    hint->setText(whole);
    hint->setFont(BLFont::fontOfSize(kInviteEntryStyle.hintFontSize));
    hint->setTextColor(BLColors::kText);
    hint->setLinkColor(BLColors::kTheme);
    // The highlight range comes from searching the whole localized text. With the texts shown,
    // "邀请码" starts at index 3 and has length 3, so the range is {3, 3}.
    hint->setLinkRange({int(whole.indexOf(highlight)), int(highlight.size())});
    hint->setTextAlignment(Qt::AlignHCenter);
    // Taps pass through the hint, so its highlighted part is only coloured and does not react.
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    platform::addSubview(group, hint);
    platform::Constraints::make(hint)
        .top(kInviteEntryStyle.hintTop)
        .left(kInviteEntryStyle.hintInset)
        .right(-kInviteEntryStyle.hintInset);
}

void BLEnterInviteCodeViewController::setupFields(QWidget* group)
{
    const double width = scaled(kInviteEntryStyle.fieldWidth);
    const double height = scaled(kInviteEntryStyle.fieldHeight);
    for (int i = 0; i < kCodeLength; ++i) {
        auto* field = new platform::TextField;
        // Named numberTextField1 to numberTextField4, matching the 1-based numbers of
        // numberTextField().
        field->setObjectName(QStringLiteral("numberTextField%1").arg(i + 1));
        field->setBackgroundColor(BLColors::kFieldBackground);
        field->setTextAlignment(Qt::AlignCenter);
        field->setFont(BLFont::fontOfSize(scaled(kInviteEntryStyle.fieldFontSize)));
        field->setTextColor(BLColors::kText);
        field->setTintColor(BLColors::kTheme);
        field->setKeyboardType(platform::TextField::KeyboardType::AsciiCapable);
        // Makes every edit in this field reach textFieldShouldChangeCharactersInRange.
        field->setDelegate(this);
        platform::addSubview(group, field);
        m_fields[i] = field;
    }
    // Two fields each side of the centre: 10 points from it, 20 between.
    platform::Constraints::make(m_fields[1]).right(platform::centerXOf(group), -kInviteEntryStyle.innerGap);
    platform::Constraints::make(m_fields[0]).right(platform::leftOf(m_fields[1]), -kInviteEntryStyle.outerGap);
    platform::Constraints::make(m_fields[2]).left(platform::centerXOf(group), kInviteEntryStyle.innerGap);
    platform::Constraints::make(m_fields[3]).left(platform::rightOf(m_fields[2]), kInviteEntryStyle.outerGap);
    // All fields sit 120 points below the group's top at the scaled size. On a 375-point screen
    // the row is 4 × 52 + 20 + 20 + 20 = 268 points wide.
    for (const auto& field : m_fields)
        platform::Constraints::make(field).top(kInviteEntryStyle.fieldsTop).width(width).height(height);
}

void BLEnterInviteCodeViewController::setupOkButton()
{
    auto* button = BLOnboardingViews::makePillButton(BLLocalizedString(kOkTitle));
    button->setObjectName(QStringLiteral("okButton"));
    // Starts disabled; only the edit hook turns it on, once all four fields are filled.
    button->setEnabled(false);
    BLOnboardingViews::addButtonBelowCard(view(), button, m_backgroundTopView);
    BLControl::addActionHandler(button, [this](platform::Control*) {
        BLClick::event(QString::fromLatin1(kInviteEntryEvents.confirm));
        checkInviteCode();
    });
    m_okButton = button;
}

// ---- Editing ---------------------------------------------------------------

bool BLEnterInviteCodeViewController::textFieldShouldChangeCharactersInRange(platform::TextField* textField,
                                                                             const platform::TextRange&,
                                                                             const QString& replacement)
{
    // Finds which field is being edited. A field not in m_fields gives index 4, which equals
    // kCodeLength, and is refused.
    const int index = int(std::find(m_fields.begin(), m_fields.end(), textField) - m_fields.begin());
    if (index >= kCodeLength)
        return false;
    // An empty replacement is a delete. It turns the button off, empties this field even if it was
    // already empty, and moves the focus back one field, staying at the first. For example, a
    // delete in the third field focuses the second.
    if (replacement.isEmpty()) {
        if (m_okButton)
            m_okButton->setEnabled(false);
        textField->setText(QString());
        focusField(std::max(0, index - 1));
        return false;
    }
    // A field that already holds a character takes nothing more, so it must be emptied by a delete
    // before it can be changed.
    if (replacement.size() != 1 || !textField->text().isEmpty())
        return false;
    textField->setText(replacement);
    // Moves the focus forward, clamped at the last field, so typing in the fourth field keeps the
    // focus there.
    focusField(std::min(kCodeLength - 1, index + 1));
    // Checked after setText, so the character just entered counts toward all four being filled.
    if (m_okButton && allFieldsFilled())
        m_okButton->setEnabled(true);
    // Always refuses, because the text was already set directly above.
    return false;
}

// Callers pass 0 or a clamped index, so the index stays within 0 to 3.
void BLEnterInviteCodeViewController::focusField(int index)
{
    if (m_fields[index])
        m_fields[index]->becomeFirstResponder();
}

// A field that has been destroyed counts as unfilled.
bool BLEnterInviteCodeViewController::allFieldsFilled() const
{
    for (const auto& field : m_fields) {
        if (!field || field->text().isEmpty())
            return false;
    }
    return true;
}

// Takes the focus away from all four fields; it runs before the publish page is pushed.
void BLEnterInviteCodeViewController::hiddenKeyBoard()
{
    for (const auto& field : m_fields) {
        if (field)
            field->resignFirstResponder();
    }
}

// ---- Check -----------------------------------------------------------------

void BLEnterInviteCodeViewController::checkInviteCode()
{
    // A second tap while a check runs would replace it unanswered.
    if (m_isChecking)
        return;
    // Cleared only in the answer callback, and only while the page exists.
    m_isChecking = true;
    // Joined in field order, so fields holding A, B, C and D give "ABCD". A field that has been
    // destroyed adds nothing.
    QString code;
    for (const auto& field : m_fields)
        code += field ? field->text() : QString();
    BLToast::showProgress(QString());
    // Kept: the answer must come (and hide the progress) also when the page
    // has gone meanwhile.
    QPointer<BLEnterInviteCodeViewController> self(this);
    // The current uid is captured at the moment of the tap, to compare against the stored user
    // when the answer comes.
    keepAlive(m_inviteCodeService)->checkInviteCode(code, [self, asker = BLUserInfo::uid()](const BLAnswer<>& answer) {
        BLToast::hideProgress();
        if (self)
            self->m_isChecking = false;
        if (answer.succeeded()) {
            // Only the user who entered the code becomes a host, not one
            // who signed in after that user signed out.
            BLUser user = BLUserInfo::user();
            if (user.uid() == asker) {
                user.setAnchor(true);
                BLUserInfo::saveUser(user);
            }
        } else if (answer.code != BLInviteCodeService::kCodeAlreadyAnthor) {
            BLToast::showToast(answer.message);
            return;
        }
        // The host flag above is stored even without the page; only the navigation needs the page
        // to still exist.
        if (!self)
            return;
        self->hiddenKeyBoard();
        self->startPublishLivePage(self);
    });
}

// Does nothing when there is no source page or the source page has no navigation controller.
void BLEnterInviteCodeViewController::startPublishLivePage(platform::ViewController* from)
{
    if (from && from->navigationController())
        from->navigationController()->pushViewController(new BLPublishLiveViewController, true);
}

// Pushes the introduction page onto the source page's stack, under the same conditions as
// startPublishLivePage.
void BLEnterInviteCodeViewController::startDoneSummaryPage(platform::ViewController* from)
{
    if (from && from->navigationController())
        from->navigationController()->pushViewController(new BLDoneSummaryViewController, true);
}
