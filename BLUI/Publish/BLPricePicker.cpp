/*
 * Shows a dimmed overlay with a bottom panel where a price is picked from preset tiles or typed,
 * and hands the result to a stored callback. The constructor subscribes to keyboard show and hide
 * notes, which move the panel, then builds the views and fills them from the given price. The
 * price label is the state all choices share: a tile tap, typing and the initial fill write it
 * through setPriceLabelText, which enables OK only while it has text. clickOkButton strips the
 * currency sign, checks the rest and, if valid, removes the picker and calls back.
 */
#include "BLUI/Publish/BLPricePicker.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLCore/UIColor+BL.h"
#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Common/UIButton+BL.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Publish/BLBorderedImage.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"

#include <QRegularExpression>

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double dimAlpha = 0.5;
    double headerHeight = 44;
    double inset = 20;
    double titleInset = 12;
    double closeInset = 5;
    double closeSize = 44;
    double fontSize = 16;
    double controlHeight = 44;
    double presetGap = 10;
    double presetTop = 20;
    double fieldTop = 120;
    double okTop = 20;
    double cornerRadius = 2;
    double borderWidth = 0.5;
    const char* closeImage = "icon_launch_live_cpm_close_n";
    QColor titleColour = BLColors::rgb(0x6F7067);
    const char* presets[4] = {"免费", "￥1", "￥9.9", "￥99.9"};
} kPricePickerStyle;

QSizeF presetSize()
{
    // Four tiles with 20-point insets on both sides and 10-point gaps between them: on a
    // 375-point-wide screen each is 76.25 wide and the fourth ends at 355, 20 from the right edge.
    return QSizeF((platform::mainScreenBounds().width() - 30 - 40) / 4, kPricePickerStyle.controlHeight);
}

platform::Image borderedTile(const QColor& border, const QSizeF& size)
{
    return BLBorderedImage::image(Qt::white, border, size, kPricePickerStyle.cornerRadius,
                                  kPricePickerStyle.borderWidth);
}

} // namespace

BLPricePicker::BLPricePicker(const QString& price, ResultBlock block)
    : m_block(std::move(block))
{
    setObjectName(QStringLiteral("BLPricePicker"));
    setBackgroundColor(BLColors::dim(kPricePickerStyle.dimAlpha));
    // The dimmed area takes touches and does nothing with them.
    (new platform::TapGestureRecognizer([](platform::GestureRecognizer*) {}))->attachTo(this);
    auto& centre = platform::NotificationCenter::defaultCenter();
    // Kept as members so removeFromSuperview can reset them before the picker goes away; both
    // callbacks capture this.
    m_willShow = platform::ObserverToken(centre.addObserver(
        QString::fromLatin1(platform::Keyboard::kWillShowNotification), [this](const platform::Notification& note) {
            // The panel rises by the keyboard's final height over the keyboard's own animation
            // time; hiding brings it back to 0.
            moveContentViewWithKeyBordHeight(platform::Keyboard::frameEnd(note).height(),
                                             platform::Keyboard::animationDuration(note));
        }));
    m_willHide = platform::ObserverToken(centre.addObserver(
        QString::fromLatin1(platform::Keyboard::kWillHideNotification), [this](const platform::Notification& note) {
            moveContentViewWithKeyBordHeight(0, platform::Keyboard::animationDuration(note));
        }));
    setupSubviewsWithPrice(price);
}

BLPricePicker::~BLPricePicker() = default;

// ---- Views -----------------------------------------------------------------

void BLPricePicker::setupSubviewsWithPrice(const QString& price)
{
    auto* panel = new platform::View;
    panel->setObjectName(QStringLiteral("contentView"));
    panel->setBackgroundColor(Qt::white);
    platform::addSubview(this, panel);
    // The panel keeps kPanelHeight and stays pinned to the bottom; only its bottom offset changes,
    // when the keyboard moves it.
    platform::Constraints::make(panel).left(0).right(0).bottom(0).height(kPanelHeight);
    m_contentView = panel;

    auto* header = new platform::View;
    header->setObjectName(QStringLiteral("headerView"));
    header->setBackgroundColor(BLColors::kPickerHeader);
    platform::addSubview(panel, header);
    platform::Constraints::make(header).left(0).right(0).top(0).height(kPricePickerStyle.headerHeight);
    setupHeader(header);
    setupPresets(panel, header);
    // Order matters: the OK button is placed below the text field, so setupField runs first, and
    // fillWithPrice runs last because it writes the label, the tiles, the field and the OK button.
    setupField(panel);
    setupOkButton(panel);
    fillWithPrice(price);
}

void BLPricePicker::setupHeader(QWidget* header)
{
    auto* title = BLLabel::labelWithText(BLLocalizedString(kTitle), kPricePickerStyle.fontSize,
                                         kPricePickerStyle.titleColour);
    title->setObjectName(QStringLiteral("titleLabel"));
    platform::addSubview(header, title);
    platform::Constraints::make(title).left(kPricePickerStyle.titleInset).centerY(0);

    auto* close = new platform::Button;
    close->setObjectName(QStringLiteral("closeButton"));
    BLButton::setImageNormalName(close, QString::fromLatin1(kPricePickerStyle.closeImage));
    platform::addSubview(header, close);
    platform::Constraints::make(close).right(-kPricePickerStyle.closeInset).centerY(platform::centerYOf(title),
                                                                                    0).size(kPricePickerStyle.closeSize,
                                                                                                     kPricePickerStyle.closeSize);
    // Closing removes the picker without calling the result callback.
    BLControl::addActionHandler(close, [this](platform::Control*) { removeFromSuperview(); });

    m_priceLabel = BLLabel::labelWithFontSize(kPricePickerStyle.fontSize, BLColors::kTextStrong);
    m_priceLabel->setObjectName(QStringLiteral("priceLabel"));
    platform::addSubview(header, m_priceLabel);
    // The chosen price is shown centred in the header, on the title's line.
    platform::Constraints::make(m_priceLabel).centerX(0).centerY(platform::centerYOf(title), 0);
}

void BLPricePicker::setupPresets(QWidget* panel, QWidget* header)
{
    const double width = presetSize().width();
    for (int i = 0; i < int(std::size(kPricePickerStyle.presets)); ++i) {
        auto* button = new platform::Button;
        button->setObjectName(QStringLiteral("priceButton%1").arg(i));
        button->setTitle(BLLocalizedString(kPricePickerStyle.presets[i]));
        button->setTitleFont(BLFont::fontOfSize(kPricePickerStyle.fontSize));
        platform::addSubview(panel, button);
        // Tile i starts at 20 + i × (width + 10), each 20 points below the header.
        platform::Constraints::make(button)
            .left(kPricePickerStyle.inset + i * (width + kPricePickerStyle.presetGap))
            .top(platform::bottomOf(header), kPricePickerStyle.presetTop)
            .size(width, kPricePickerStyle.controlHeight);
        // The handler passes its own button, so a tap selects exactly that tile.
        BLControl::addActionHandler(button, [this, button](platform::Control*) { clickPriceButton(button); });
        m_priceButtonArray << button;
    }
}

void BLPricePicker::setupField(QWidget* panel)
{
    auto* field = new platform::TextField;
    field->setObjectName(QStringLiteral("priceTextField"));
    field->setPlaceholder(BLLocalizedString(kCustomPlaceholder));
    field->setTextAlignment(Qt::AlignCenter);
    field->setBorder(kPricePickerStyle.borderWidth, BLColors::kDialogText, kPricePickerStyle.cornerRadius);
    field->setTintColor(BLColors::kHighlight);
    field->setDelegate(this);
    // Focus comes from a touch, never from the window's activation.
    field->setFocusPolicy(Qt::ClickFocus);
    platform::addSubview(panel, field);
    platform::Constraints::make(field)
        .left(kPricePickerStyle.inset)
        .right(-kPricePickerStyle.inset)
        .top(kPricePickerStyle.fieldTop)
        .height(kPricePickerStyle.controlHeight);
    // Every change of the text rewrites the price label through textFieldEditingChanged.
    connect(field, &platform::TextField::editingChanged, this, [this] { textFieldEditingChanged(); });
    m_priceTextField = field;
}

void BLPricePicker::setupOkButton(QWidget* panel)
{
    auto* ok = new platform::Button;
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setTitle(BLLocalizedString(kOkTitle));
    ok->setTitleFont(BLFont::fontOfSize(kPricePickerStyle.fontSize));
    ok->setTitleColor(BLColors::kDialogText);
    ok->setBackgroundColor(BLColors::kHighlight);
    platform::addSubview(panel, ok);
    platform::Constraints::make(ok)
        .left(kPricePickerStyle.inset)
        .right(-kPricePickerStyle.inset)
        .top(platform::bottomOf(m_priceTextField), kPricePickerStyle.okTop)
        .height(kPricePickerStyle.controlHeight);
    BLControl::addActionHandler(ok, [this](platform::Control*) { clickOkButton(); });
    m_okButton = ok;
}

void BLPricePicker::fillWithPrice(const QString& price)
{
    const QString free = BLLocalizedString(kFree);
    // A non-free price is shown after kCurrency: e.g. 9.9 shows as the sign followed by 9.9.
    setPriceLabelText(price == free ? free : BLLocalizedString(kCurrency) + price);
    bool matched = false;
    for (platform::Button* button : m_priceButtonArray) {
        const QString title = button->title(platform::Button::Normal).value_or(QString());
        // A tile matches either by its whole title, as the free tile does with kFree's text, or by
        // its title after the first character, the currency sign: e.g. a price of 9.9 selects the
        // 9.9 tile.
        const bool selected = title == price || title.mid(1) == price;
        setButton(button, selected);
        matched = matched || selected;
    }
    // A price no tile shows goes into the text field instead: e.g. 25 leaves every tile unselected
    // and 25 in the field.
    if (!matched && m_priceTextField)
        m_priceTextField->setText(price);
}

void BLPricePicker::setButton(platform::Button* button, bool selected)
{
    // One colour serves both the title and the tile's border: kPlaceholder when selected,
    // kDialogText otherwise.
    const QColor colour = selected ? BLColors::kPlaceholder : BLColors::kDialogText;
    button->setSelected(selected);
    button->setTitleColor(colour, platform::Button::Normal);
    button->setTitleColor(colour, platform::Button::Selected);
    button->setBackgroundImage(borderedTile(colour, presetSize()),
                               platform::Button::Normal);
}

void BLPricePicker::resetPriceButtonStatus()
{
    for (platform::Button* button : m_priceButtonArray)
        setButton(button, false);
}

// ---- Input -----------------------------------------------------------------

void BLPricePicker::setPriceLabelText(const QString& text)
{
    if (m_priceLabel)
        m_priceLabel->setText(text);
    if (!m_okButton)
        return;
    // OK is enabled, and shown in the highlight colour, only while the label has text; emptying
    // the field empties the label and so disables OK.
    m_okButton->setEnabled(!text.isEmpty());
    m_okButton->setBackgroundColor(text.isEmpty() ? BLColors::kLineLight : BLColors::kHighlight);
}

void BLPricePicker::clickPriceButton(platform::Button* button)
{
    // Every tile is cleared first so only the tapped one ends up selected.
    resetPriceButtonStatus();
    setButton(button, true);
    // The label takes the tile's title as it stands, currency sign included; clickOkButton strips
    // the sign later.
    setPriceLabelText(button->title(platform::Button::Normal).value_or(QString()));
    if (m_priceTextField) {
        // Dropping focus and emptying the field leaves the tile as the only source of the price;
        // the border goes back to the unfocused colour.
        m_priceTextField->resignFirstResponder();
        m_priceTextField->setText(QString());
        m_priceTextField->setBorder(kPricePickerStyle.borderWidth, BLColors::kDialogText,
                                    kPricePickerStyle.cornerRadius);
    }
}

bool BLPricePicker::textFieldShouldBeginEditing(platform::TextField* textField)
{
    // Starting to type deselects every tile and gives the field the selected colour; the label
    // keeps its text until the first change.
    resetPriceButtonStatus();
    textField->setBorder(kPricePickerStyle.borderWidth, BLColors::kPlaceholder, kPricePickerStyle.cornerRadius);
    return true;
}

void BLPricePicker::textFieldEditingChanged()
{
    const QString typed = m_priceTextField ? m_priceTextField->text() : QString();
    // The typed text is shown after the currency sign, and an empty field empties the label: e.g.
    // typing 12 shows the sign followed by 12, deleting it disables OK.
    setPriceLabelText(typed.isEmpty() ? QString() : BLLocalizedString(kCurrency) + typed);
}

BLPricePicker::PriceCheck BLPricePicker::checkPrice(const QString& price)
{
    // One or more ASCII digits, then at most one decimal digit: 12 and 12.5 pass, 12.55, .5 and an
    // empty string fail. The expression is built once.
    static const QRegularExpression format(QStringLiteral("^[0-9]+(\\.[0-9])?$"));
    if (!format.match(price).hasMatch())
        return PriceCheck::BadFormat;
    // The limit is exclusive: 999.9 passes, 1000 is TooHigh.
    if (price.toFloat() >= kMaxPrice)
        return PriceCheck::TooHigh;
    return PriceCheck::Valid;
}

void BLPricePicker::clickOkButton()
{
    if (m_priceTextField)
        m_priceTextField->resignFirstResponder();
    QString price = m_priceLabel ? m_priceLabel->text() : QString();
    // The free price skips the check and is handed back as kFree's text.
    if (price != BLLocalizedString(kFree)) {
        const QString currency = BLLocalizedString(kCurrency);
        if (price.startsWith(currency))
            price.remove(currency);
        switch (checkPrice(price)) {
        case PriceCheck::BadFormat:
            // A bad entry leaves the picker open, with the picker passed to the toast.
            BLToast::showToast(BLLocalizedString(kFormatToast), this);
            return;
        case PriceCheck::TooHigh:
            BLToast::showToast(BLLocalizedString(kTooHighToast), this);
            return;
        case PriceCheck::Valid:
            break;
        }
    }
    // The callback is copied before removeFromSuperview and runs after the picker is already
    // hidden and detached.
    const ResultBlock block = m_block;
    removeFromSuperview();
    if (block)
        block(price);
}

void BLPricePicker::moveContentViewWithKeyBordHeight(double keyboardHeight, double duration)
{
    if (!m_contentView)
        return;
    // The new bottom offset takes effect in the layout pass run inside the animation.
    platform::Constraints::make(m_contentView).bottom(-keyboardHeight);
    // The QPointer guards the animation block, which can run after the picker has been scheduled
    // for deletion.
    QPointer<BLPricePicker> self(this);
    platform::animate(duration, [self] {
        if (self)
            platform::layoutIfNeeded(self);
    });
}

void BLPricePicker::removeFromSuperview()
{
    // Resetting the tokens first stops keyboard notes from reaching this picker; deleteLater
    // deletes it once control returns to the event loop.
    m_willShow.reset();
    m_willHide.reset();
    hide();
    setParent(nullptr);
    deleteLater();
}
