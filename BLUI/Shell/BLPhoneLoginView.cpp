/*
 * Builds the phone form: a phone row at the top, a 0.5-point separator, the code row with its
 * send-code button, and the action button below. Every edit of either field runs
 * textFieldEditingChanged. That updates the field's clear button, cleans both fields' text, and
 * re-enables the buttons from isPhoneValid and isCodeComplete. The taps go to the owner's
 * callbacks with the cleaned phone and the code.
 */
#include "BLUI/Shell/BLPhoneLoginView.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/NSString+BL.h"
#include "BLCore/UIColor+BL.h"
#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLCodeButton.h"
#include "BLUI/Common/BLRoundedImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Image.h"

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double sideInset = 22;
    double buttonSideInset = 24;
    double clearAreaSize = 44;
    double codeLineHeight = 32;
    double codeLineGap = 8;
    double fontSize = 16;
    double disabledTitleAlpha = 0.6;
    const char* clearImage = "icon_login_delete_n";
} kPhoneLoginStyle;

// A thin filled view in the background colour, used both as the row separator and as the divider
// beside the send-code button. Its size is set by the caller's constraints.
platform::View* addLine(QWidget* superview)
{
    auto* line = new platform::View;
    line->setBackgroundColor(BLColors::kBackground);
    platform::addSubview(superview, line);
    return line;
}

} // namespace

BLPhoneLoginView::BLPhoneLoginView(int type, QWidget* parent)
    : platform::View(parent)
{
    // Rows are placed by top offset: the phone row at 0, the code row at 54 + 0.5 = 54.5, just
    // under the separator.
    platform::View* phoneRow = addRow(0);
    m_phoneField = addField(phoneRow, QStringLiteral("phoneField"), BLLocalizedString(kPhonePlaceholder));
    platform::Constraints::make(m_phoneField)
        .left(kPhoneLoginStyle.sideInset)
        .right(-kPhoneLoginStyle.sideInset)
        .top(0)
        .bottom(0);
    m_phoneClearButton = addClearButton(m_phoneField, QStringLiteral("phoneClearButton"));

    platform::View* separator = addLine(this);
    platform::Constraints::make(separator).left(0).right(0).top(kRowHeight).height(kLineWidth);

    platform::View* codeRow = addRow(kRowHeight + kLineWidth);
    // Must run before the code clear button is added, since that uses m_codeField, which this
    // creates.
    setupCodeButton(codeRow);
    m_codeClearButton = addClearButton(m_codeField, QStringLiteral("codeClearButton"));

    setupLoginButton(type);
}

BLPhoneLoginView::~BLPhoneLoginView() = default;

// A white, full-width row kRowHeight tall whose top is the given offset from this view's top.
platform::View* BLPhoneLoginView::addRow(double top)
{
    auto* row = new platform::View;
    row->setBackgroundColor(Qt::white);
    platform::addSubview(this, row);
    platform::Constraints::make(row).left(0).right(0).top(top).height(kRowHeight);
    return row;
}

platform::TextField* BLPhoneLoginView::addField(QWidget* row, const QString& name, const QString& placeholder)
{
    auto* field = new platform::TextField;
    field->setObjectName(name);
    field->setKeyboardType(platform::TextField::KeyboardType::NumberPad);
    // Focus comes from a touch, never from the window's activation: the
    // keyboard stays down until the user taps a field.
    field->setFocusPolicy(Qt::ClickFocus);
    field->setFont(BLFont::fontOfSize(kPhoneLoginStyle.fontSize));
    field->setTextColor(BLColors::kText);
    field->setTintColor(BLColors::kTheme);
    field->setPlaceholder(placeholder);
    field->setPlaceholderColor(BLColors::kLine);
    // Room for the clear button at the field's right end.
    field->setTextMargins(0, 0, int(kPhoneLoginStyle.clearAreaSize), 0);
    // The form is the field's delegate, so textFieldShouldReturn handles the return key for both
    // fields.
    field->setDelegate(this);
    connect(field, &platform::TextField::editingChanged, this, [this, field] { textFieldEditingChanged(field); });
    platform::addSubview(row, field);
    return field;
}

platform::Button* BLPhoneLoginView::addClearButton(platform::TextField* field, const QString& name)
{
    // The clear button shows only while its field is edited, and hides
    // whenever an edit leaves the field empty.
    auto* button = new platform::Button;
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);
    button->setImage(platform::Image::named(QString::fromLatin1(kPhoneLoginStyle.clearImage)));
    button->setVisible(false);
    // The button sits in the field's row, not inside the field. It is aligned to the field's right
    // edge, centred vertically, 44 by 44, over the margin reserved in addField.
    platform::addSubview(field->parentWidget(), button);
    platform::Constraints::make(button).right(platform::rightOf(field),
                                              0).centerY(0).size(kPhoneLoginStyle.clearAreaSize,
                                                                                           kPhoneLoginStyle.clearAreaSize);
    button->hide();
    // Both clear buttons use the same handler; the lambda carries which field to empty.
    connect(button, &QAbstractButton::clicked, this, [this, field] { clearField(field); });
    // Editing start shows the button only if the field already has text.
    connect(field, &platform::TextField::editingDidBegin, this, [this, field] { updateClearButton(field); });
    connect(field, &platform::TextField::editingDidEnd, button, &QWidget::hide);
    return button;
}

void BLPhoneLoginView::setupCodeButton(QWidget* row)
{
    auto* button = new BLCodeButton;
    button->setObjectName(QStringLiteral("sendCodeButton"));
    button->setFocusPolicy(Qt::NoFocus);
    button->setTitle(BLLocalizedString(kSendCodeTitle));
    button->setTitleFont(BLFont::fontOfSize(kPhoneLoginStyle.fontSize));
    button->setTitleColor(BLColors::kTheme, platform::Button::Normal);
    button->setTitleColor(BLColors::kLine, platform::Button::Disabled);
    // Stays disabled until updateButtons sees a valid phone.
    button->setEnabled(false);
    platform::addSubview(row, button);
    // The button is 22 points in from the row's right and as tall as the row. The divider and the
    // code field are laid out leftward from it.
    platform::Constraints::make(button).right(-kPhoneLoginStyle.sideInset).top(0).bottom(0);
    connect(button, &QAbstractButton::clicked, this, [this, button] { fetchCodeButtonDidClick(button); });
    m_sendCodeButton = button;

    platform::View* line = addLine(row);
    platform::Constraints::make(line)
        .right(platform::leftOf(button), 0)
        .centerY(0)
        .size(kLineWidth, kPhoneLoginStyle.codeLineHeight);

    m_codeField = addField(row, QStringLiteral("codeField"), BLLocalizedString(kCodePlaceholder));
    // The code field runs from 22 points in on the left to 8 points short of the divider.
    platform::Constraints::make(m_codeField)
        .left(kPhoneLoginStyle.sideInset)
        .right(platform::leftOf(line), -kPhoneLoginStyle.codeLineGap)
        .top(0)
        .bottom(0);
}

void BLPhoneLoginView::setupLoginButton(int type)
{
    auto* button = new platform::Button;
    button->setObjectName(QStringLiteral("loginButton"));
    button->setFocusPolicy(Qt::NoFocus);
    // Only type 1 gets the bind title; any other value gets the login title.
    button->setTitle(BLLocalizedString(type == 1 ? kBindTitle : kLoginTitle));
    button->setTitleFont(BLFont::fontOfSize(kPhoneLoginStyle.fontSize));
    button->setTitleColor(Qt::white, platform::Button::Normal);
    QColor dimmed(Qt::white);
    dimmed.setAlphaF(kPhoneLoginStyle.disabledTitleAlpha);
    button->setTitleColor(dimmed, platform::Button::Disabled);
    // Pills sized to the screen, as wide as the form on a login page.
    const QSizeF size(platform::mainScreenBounds().width() - 60, kButtonHeight);
    // A corner radius of half the 44-point height makes a full pill; the disabled state gets the
    // same shape in the line colour.
    button->setBackgroundImage(
        platform::Image(BLRoundedImage::imageWithColor(BLColors::kTheme, size, kButtonHeight / 2)),
        platform::Button::Normal);
    button->setBackgroundImage(
        platform::Image(BLRoundedImage::imageWithColor(BLColors::kLine, size, kButtonHeight / 2)),
        platform::Button::Disabled);
    button->setEnabled(false);
    platform::addSubview(this, button);
    // Top = 2 * 54 + 0.5 + 22 = 130.5, right under the code row plus the gap.
    platform::Constraints::make(button)
        .left(kPhoneLoginStyle.buttonSideInset)
        .right(-kPhoneLoginStyle.buttonSideInset)
        .top(2 * kRowHeight + kLineWidth + kButtonGap)
        .height(kButtonHeight);
    connect(button, &QAbstractButton::clicked, this, [this] { loginButtonDidClick(); });
    m_loginButton = button;
}

QSize BLPhoneLoginView::sizeHint() const
{
    // kContentHeight is 2 * 54 + 0.5 + 22 + 44 = 174.5, rounded up to 175. The width is the full
    // screen width.
    return QSize(int(platform::mainScreenBounds().width()), int(std::ceil(kContentHeight)));
}

QString BLPhoneLoginView::phoneString() const
{
    // A missing field gives an empty string rather than a dereference.
    return m_phoneField ? BLString::trimAllSpaceForString(m_phoneField->text()) : QString();
}

QString BLPhoneLoginView::codeString() const
{
    return m_codeField ? m_codeField->text() : QString();
}

bool BLPhoneLoginView::isPhoneValid() const
{
    return m_phoneField && BLString::isValidateMobileNumber(m_phoneField->text());
}

bool BLPhoneLoginView::isCodeComplete() const
{
    const QString code = codeString();
    // Both parts must hold. "1234" passes, while "123" and "12a4" fail.
    return BLString::isNSStringPureNumber(code) && code.size() == kCodeLength;
}

void BLPhoneLoginView::resignFirstResponderForPhoneLoginView()
{
    if (m_phoneField)
        m_phoneField->resignFirstResponder();
    if (m_codeField)
        m_codeField->resignFirstResponder();
}

void BLPhoneLoginView::loginButtonDidClick()
{
    if (m_block)
        m_block(m_loginButton, phoneString(), codeString());
}

void BLPhoneLoginView::fetchCodeButtonDidClick(BLCodeButton* button)
{
    if (m_sendCodeBlock)
        m_sendCodeBlock(button, phoneString(), codeString());
}

void BLPhoneLoginView::textFieldEditingChanged(platform::TextField* textField)
{
    // The clear button updates first, so it reflects the text as typed, composition included.
    updateClearButton(textField);
    // An input method still composing owns the text until it commits.
    if (textField && !textField->hasMarkedText())
        cleanInput();
    updateButtons();
}

void BLPhoneLoginView::updateClearButton(platform::TextField* field)
{
    // Any field that is not the phone field maps to the code clear button.
    platform::Button* button = field == m_phoneField ? m_phoneClearButton : m_codeClearButton;
    if (button && field)
        button->setVisible(field->hasFocus() && !(field->text().isEmpty() && !field->hasMarkedText()));
}

void BLPhoneLoginView::cleanInput()
{
    if (m_phoneField) {
        // Non-digits are stripped first, so the length check counts digits only.
        m_phoneField->setText(BLString::extractNumberFromString(m_phoneField->text()));
        // An over-long phone is cut to its first 11 digits. Focus moves to the code field only on
        // an edit that needed no cut and leaves a valid number.
        if (m_phoneField->text().size() > kPhoneLength)
            m_phoneField->setText(m_phoneField->text().left(kPhoneLength));
        else if (isPhoneValid() && m_codeField)
            m_codeField->becomeFirstResponder();
    }
    // The code is cut to 4 characters but not filtered; isCodeComplete rejects any non-digits.
    if (m_codeField && m_codeField->text().size() > kCodeLength)
        m_codeField->setText(m_codeField->text().left(kCodeLength));
}

void BLPhoneLoginView::updateButtons()
{
    const bool phoneValid = isPhoneValid();
    if (m_loginButton)
        m_loginButton->setEnabled(phoneValid && isCodeComplete());
    // The owner stops the code button taking touches while a request or its
    // count-down runs.
    if (m_sendCodeButton)
        m_sendCodeButton->setEnabled(phoneValid && platform::isUserInteractionEnabled(m_sendCodeButton));
}

void BLPhoneLoginView::clearField(platform::TextField* field)
{
    // No edit event follows: the code button keeps its state until the
    // next edit, and the clear button stays.
    if (field)
        field->setText(QString());
    // A cleared field always leaves the input incomplete, so login is disabled directly.
    if (m_loginButton)
        m_loginButton->setEnabled(false);
}

// The same rule applies whichever field the return key came from.
bool BLPhoneLoginView::textFieldShouldReturn(platform::TextField*)
{
    // With both inputs complete, return acts like a tap on the action button and drops the
    // keyboard.
    if (isPhoneValid() && isCodeComplete()) {
        loginButtonDidClick();
        resignFirstResponderForPhoneLoginView();
        return true;
    }
    // With only the phone valid, focus moves on to the code field.
    if (isPhoneValid()) {
        if (m_phoneField)
            m_phoneField->resignFirstResponder();
        if (m_codeField)
            m_codeField->becomeFirstResponder();
        return true;
    }
    // Otherwise the return key is refused and focus stays.
    return false;
}
