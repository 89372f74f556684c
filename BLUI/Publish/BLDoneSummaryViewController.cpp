/*
 * Builds and runs the introduction page. setupViews lays out the background, the close button, the
 * picture card with its title, prefilled text box and hint, and the finish button below the card;
 * viewDidLoad then focuses the text box. The keyboard shift is attached to the view, card and
 * button once, then started on every viewWillAppear and stopped on every viewWillDisappear. The
 * finish button calls saveUserInfo. It refuses empty text, blocks a second save with m_isSaving
 * and shows a progress, and a successful answer pushes the publish page onto this page's stack.
 */
#include "BLUI/Publish/BLDoneSummaryViewController.h"

#include "BLBusiness/Services/BLMeService.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLCore/UIColor+BL.h"
#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLScreenSize.h"
#include "BLUI/Common/BLTextView.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Publish/BLOnboardingViews.h"
#include "BLUI/Publish/BLPublishLiveViewController.h"
#include "BLUI/Common/BLPresentedPage.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    const char* picture = "icon_bro_popup_success";
    double fontSize = 16;
    double hintFontSize = 12;
    double titleGap = 18;
    double titleInset = 10;
    double textGap = 20;
    double textInset = 14;
    double textHeight = 68;
    double hintGap = 12;
} kDoneSummaryStyle;

} // namespace

// The shift here uses a 5-point margin, a 0.2 duration and moveOnlyWhenCovered on; the invite page
// uses 9, 0.15 and off.
BLDoneSummaryViewController::BLDoneSummaryViewController()
    : m_keyboardShift({.margin = 5, .duration = 0.2, .moveOnlyWhenCovered = true})
{
}

BLDoneSummaryViewController::~BLDoneSummaryViewController() = default;

void BLDoneSummaryViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLDoneSummaryViewController"));
    setStatusBarStyle(StatusBarStyle::Hidden);
    setupViews();
    if (m_summaryTextView)
        m_summaryTextView->becomeFirstResponder();
}

void BLDoneSummaryViewController::viewDidAppear(bool animated)
{
    BLViewController::viewDidAppear(animated);
    // A view still off screen at load keeps no focus: ask again once.
    if (m_summaryTextView && !m_didAppear)
        m_summaryTextView->becomeFirstResponder();
    // Set after the first appearance, so later appearances leave the focus as it is.
    m_didAppear = true;
}

void BLDoneSummaryViewController::viewWillAppear(bool animated)
{
    BLViewController::viewWillAppear(animated);
    initKeyBoardNotification();
}

void BLDoneSummaryViewController::initKeyBoardNotification()
{
    m_keyboardShift.start();
}

void BLDoneSummaryViewController::viewWillDisappear(bool animated)
{
    BLViewController::viewWillDisappear(animated);
    m_keyboardShift.stop();
}

void BLDoneSummaryViewController::setupViews()
{
    BLOnboardingViews::addBackground(view());
    // Kept so the 568-point layout can pin the button to the top.
    m_closePageButton = BLPresentedPage::addCloseButton(this);
    m_closePageButton->setObjectName(QStringLiteral("closePageButton"));
    // Without a status bar the close button sits at the very top.
    if (BLScreenSize::current() == BLScreenSize::Kind::H568)
        platform::Constraints::make(m_closePageButton).top(0);
    const BLOnboardingViews::CardGroup card = BLOnboardingViews::addCardGroup(view(),
                                                                              QString::fromLatin1(kDoneSummaryStyle.picture));
    m_backgroundTopView = card.group;
    // Must run before the lookup below, which finds the hint by its object name "hintLabel" among
    // the group's children; without it the card's bottom is not pinned.
    setupCardContents(card.group, card.picture);
    if (auto* hint = card.group->findChild<QWidget*>(QStringLiteral("hintLabel")))
        BLOnboardingViews::pinCardBottom(card, hint, kDoneSummaryStyle.hintGap);
    // Runs after m_backgroundTopView is set, because the button is placed below that card.
    setupFinishButton();
    // Attached last, once the card and the finish button both exist.
    m_keyboardShift.attach(view(), card.group, m_finishButton);
}

void BLDoneSummaryViewController::setupCardContents(QWidget* group, QWidget* picture)
{
    auto* title = BLLabel::labelWithText(BLLocalizedString(kTitle), kDoneSummaryStyle.fontSize, BLColors::kText);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(group, title);
    // Centred title 18 points below the picture, inset 10 points on both sides; the right inset is
    // negative because it counts from the right edge.
    platform::Constraints::make(title)
        .top(platform::bottomOf(picture), kDoneSummaryStyle.titleGap)
        .left(kDoneSummaryStyle.titleInset)
        .right(-kDoneSummaryStyle.titleInset);

    auto* box = new BLTextView;
    box->setObjectName(QStringLiteral("summaryTextViewBox"));
    platform::TextView* field = box->textView();
    field->setObjectName(QStringLiteral("summaryTextView"));
    field->setFont(BLFont::fontOfSize(kDoneSummaryStyle.fontSize));
    field->setTextColor(BLColors::kText);
    field->setTintColor(BLColors::kTheme);
    field->setBackgroundColor(BLColors::kFieldBackground);
    // Prefilled with the stored profile introduction, so a user who already has one sees it and
    // can send it unchanged.
    field->setText(BLUserInfo::user().introduction());
    box->setPlaceholder(BLLocalizedString(kPlaceholder));
    box->setPlaceholderTextColor(BLColors::kPlaceholder);
    // Runs after both setText and setPlaceholder, so it sees the final text and placeholder
    // together.
    box->updatePlaceholder();
    platform::addSubview(group, box);
    platform::Constraints::make(box)
        .top(platform::bottomOf(title), kDoneSummaryStyle.textGap)
        .left(kDoneSummaryStyle.textInset)
        .right(-kDoneSummaryStyle.textInset)
        .height(kDoneSummaryStyle.textHeight);
    // Stores the inner text view, not the box; focusing and saving both work on it.
    m_summaryTextView = field;

    auto* hint = BLLabel::labelWithText(BLLocalizedString(kHint), kDoneSummaryStyle.hintFontSize, BLColors::kTextHint);
    hint->setObjectName(QStringLiteral("hintLabel"));
    platform::addSubview(group, hint);
    // The hint sits 12 points below the box and starts at the box's left edge. The same hintGap is
    // used again to pin the card's bottom 12 points below the hint.
    platform::Constraints::make(hint)
        .left(platform::leftOf(box), 0)
        .top(platform::bottomOf(box), kDoneSummaryStyle.hintGap);
}

void BLDoneSummaryViewController::setupFinishButton()
{
    auto* button = BLOnboardingViews::makePillButton(BLLocalizedString(kFinishTitle));
    button->setObjectName(QStringLiteral("finishButton"));
    BLOnboardingViews::addButtonBelowCard(view(), button, m_backgroundTopView);
    BLControl::addActionHandler(button, [this](platform::Control*) { saveUserInfo(); });
    m_finishButton = button;
}

void BLDoneSummaryViewController::saveUserInfo()
{
    // m_isSaving is cleared only in the answer callback, so taps made while a save runs are
    // dropped.
    if (!m_summaryTextView || m_isSaving)
        return;
    const QString introduction = m_summaryTextView->text();
    // Only an empty string is refused; text made only of spaces is sent as it is.
    if (introduction.isEmpty()) {
        BLToast::showToast(BLLocalizedString(kEmptyToast));
        return;
    }
    // A fresh user that carries only the new introduction is what gets sent.
    BLUser user;
    user.setIntroduction(introduction);
    m_isSaving = true;
    // The progress is hidden first in the callback, whatever the answer.
    BLToast::showProgress(QString());
    // Kept: the session store takes the answer and the user sees its toast
    // also after the page went.
    QPointer<BLDoneSummaryViewController> self(this);
    keepAlive(m_meService)->updateUserInfo(user, [self](const BLAnswer<BLUser>& answer) {
        BLToast::hideProgress();
        if (self)
            self->m_isSaving = false;
        // On failure the server's message is shown and the page stays, with its text kept for
        // another try.
        if (!answer.succeeded()) {
            BLToast::showToast(answer.message);
            return;
        }
        // Pushes onto the page's own navigation stack only while the page still exists.
        if (self && self->navigationController())
            self->navigationController()->pushViewController(new BLPublishLiveViewController, true);
    });
}
