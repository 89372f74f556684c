/*
 * The constructor builds the whole alert: the dimmed backdrop, the panel picture, the icon, the
 * message, the separator, and one button per title with dividers between them. Every resize
 * re-pins the panel and then the buttons, both from panelFrameForSize, so the button row always
 * matches the panel's current width. All buttons share one handler and report their own index.
 * Nothing here removes the alert.
 */
#include "BLUI/Live/BLLiveAlertView.h"

#include "BLCore/UIFont+BL.h"
#include "BLCore/UIImage+BL.h"
#include "BLUI/Common/BLColorImage.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Common/UILabel+BL.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double dimAlpha = 0.5;
    double iconTop = 16;
    double messageTop = 96;
    double messageSide = 24;
    double fontSize = 16;
    const char* panelImage = "icon_cancel_live_cpm";
    const char* singleHighlight = "btn_alert_all_active";
    const char* leftHighlight = "btn_alert_left_active";
    const char* rightHighlight = "btn_alert_right_active";
    // The pressed pictures round the panel's bottom corners: their caps
    // (top, left, bottom, right) keep the rounding at its own size however
    // wide the button is.
    platform::EdgeInsets singleHighlightCaps{0, 5, 5, 5};
    platform::EdgeInsets leftHighlightCaps{0, 5, 5, 0};
    platform::EdgeInsets rightHighlightCaps{0, 0, 5, 5};
    // The panel's shape while its picture is missing.
    QSizeF fallbackPanelSize{270, 200};
} kLiveAlertViewStyle;

// The pressed background of button i of n: the outer buttons take the
// panel's corners, a middle one a plain colour.
platform::Image highlightedBackground(int i, int count)
{
    const auto capped = [](const char* name, const platform::EdgeInsets& caps) {
        return platform::Image::named(QString::fromUtf8(name)).resizableImageWithCapInsets(caps);
    };
    // A lone button takes both bottom corners. With three buttons, index 0 takes the left picture,
    // index 2 the right one, and index 1 the plain line colour.
    if (count == 1)
        return capped(kLiveAlertViewStyle.singleHighlight, kLiveAlertViewStyle.singleHighlightCaps);
    if (i == 0)
        return capped(kLiveAlertViewStyle.leftHighlight, kLiveAlertViewStyle.leftHighlightCaps);
    if (i == count - 1)
        return capped(kLiveAlertViewStyle.rightHighlight, kLiveAlertViewStyle.rightHighlightCaps);
    return BLColorImage::onePixel(BLColors::kLine);
}

} // namespace

BLLiveAlertView::BLLiveAlertView(const QString& imageName, const QString& message, const QStringList& buttonTitleArray,
                                 ActionHandler actionHandler, QWidget* parent)
    : platform::View(parent)
{
    setObjectName(QStringLiteral("BLLiveAlertView"));
    setBackgroundColor(BLColors::dim(kLiveAlertViewStyle.dimAlpha));

    auto* panel = new platform::ImageView(platform::Image::named(QString::fromUtf8(kLiveAlertViewStyle.panelImage)));
    panel->setObjectName(QStringLiteral("alertPanel"));
    platform::setUserInteractionEnabled(panel, true);
    platform::addSubview(this, panel);
    m_panel = panel;

    auto* icon = new platform::ImageView(platform::Image::named(imageName));
    icon->setObjectName(QStringLiteral("alertIcon"));
    platform::addSubview(panel, icon);
    // The icon is sized to its own picture and centred 16 points below the panel's top.
    platform::Constraints::make(icon).centerX().top(kLiveAlertViewStyle.iconTop).size(icon->image().size());
    m_icon = icon;

    auto* label = BLLabel::labelWithText(message, kLiveAlertViewStyle.fontSize, BLColors::kText);
    label->setObjectName(QStringLiteral("alertMessage"));
    label->setNumberOfLines(2);
    label->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(panel, label);
    // The message starts 96 points down, between 24-point side margins, and wraps onto at most two
    // lines.
    platform::Constraints::make(label).top(kLiveAlertViewStyle.messageTop).left(kLiveAlertViewStyle.messageSide)
        .right(-kLiveAlertViewStyle.messageSide);
    m_message = label;

    auto* separator = new platform::View;
    separator->setObjectName(QStringLiteral("alertSeparator"));
    separator->setBackgroundColor(BLColors::kLine);
    platform::addSubview(panel, separator);
    // The separator's bottom sits kButtonHeight (44) above the panel's bottom, which puts it on
    // the top edge of the button row.
    platform::Constraints::make(separator).left(0).right(0).height(kLineWidth).bottom(-kButtonHeight);
    m_separator = separator;

    // With no titles there are no buttons or dividers, and layoutButtons returns early.
    const int count = int(buttonTitleArray.size());
    // The handler is moved into a single shared_ptr. Each button's closure holds a copy, so the
    // handler lives as long as any button's action does.
    auto shared = std::make_shared<ActionHandler>(std::move(actionHandler));
    for (int i = 0; i < count; ++i) {
        auto* button = new platform::Button;
        button->setObjectName(QStringLiteral("alertButton%1").arg(i));
        button->setTitle(buttonTitleArray.at(i));
        button->setTitleFont(BLFont::fontOfSize(kLiveAlertViewStyle.fontSize));
        button->setTitleColor(BLColors::kText, platform::Button::Normal);
        button->setTitleColor(BLColors::kTextSecondary, platform::Button::Highlighted);
        button->setBackgroundImage(highlightedBackground(i, count), platform::Button::Highlighted);
        platform::addSubview(panel, button);
        QPointer<BLLiveAlertView> self(this);
        // The guarded pointer drops taps that arrive after the alert is destroyed, and an empty
        // handler is skipped. i is captured by value, so each button reports its own position.
        BLControl::addActionHandler(button, [self, shared, i](platform::Control*) {
            if (self && *shared)
                (*shared)(self, i);
        });
        m_buttons << button;
        // There are count − 1 dividers, and divider i follows button i.
        if (i < count - 1) {
            auto* divider = new platform::View;
            divider->setObjectName(QStringLiteral("alertDivider%1").arg(i));
            divider->setBackgroundColor(BLColors::kLine);
            platform::addSubview(panel, divider);
            m_dividers << divider;
        }
    }
}

BLLiveAlertView::~BLLiveAlertView() = default;

QList<platform::Button*> BLLiveAlertView::buttons() const
{
    QList<platform::Button*> list;
    // A button that has been destroyed appears as a null entry, so the list keeps its length and
    // index order.
    for (const auto& button : m_buttons)
        list << button.data();
    return list;
}

QList<QWidget*> BLLiveAlertView::dividers() const
{
    QList<QWidget*> list;
    for (const auto& divider : m_dividers)
        list << divider.data();
    return list;
}

QRectF BLLiveAlertView::panelFrameForSize(const QSizeF& size) const
{
    QSizeF picture = m_panel ? m_panel->image().size() : QSizeF();
    // With no panel, a placeholder picture or an empty size, the 270 × 200 fallback shape is used.
    if (!m_panel || m_panel->image().isPlaceholder() || picture.isEmpty())
        picture = kLiveAlertViewStyle.fallbackPanelSize;
    // Example with the fallback on a 300-point-wide alert: min(270, 300 − 48) = 252 wide and 252 ×
    // 200 / 270 ≈ 186.7 high.
    const double width = std::min(picture.width(), size.width() - 2 * kSideMargin);
    // The height keeps the picture's proportions. An alert narrower than 48 points gives a width
    // of zero or less, so the height is 0 and the width is clamped to 0 below.
    const double height = width > 0 ? width * picture.height() / picture.width() : 0;
    // The panel is centred both horizontally and vertically within the alert.
    return QRectF((size.width() - width) / 2, (size.height() - height) / 2, std::max(0.0, width), height);
}

void BLLiveAlertView::resizeEvent(QResizeEvent* event)
{
    platform::View::resizeEvent(event);
    // Without a panel there is nothing to lay out, so the buttons are skipped too.
    if (!m_panel)
        return;
    const QRectF frame = panelFrameForSize(platform::frame(this).size());
    platform::Constraints::make(m_panel).left(frame.left()).top(frame.top()).size(frame.size());
    layoutButtons();
}

// Equal widths: n buttons and n - 1 gaps of a quarter point fill the panel;
// a half-point divider stands in each gap.
void BLLiveAlertView::layoutButtons()
{
    const int count = int(m_buttons.size());
    if (count == 0)
        return;
    const double panelWidth = panelFrameForSize(platform::frame(this).size()).width();
    // Example: a 270-point panel with two buttons gives (270 − 0.25) / 2 = 134.875 each, so the
    // second button starts at 135.125.
    const double width = (panelWidth - (count - 1) * kButtonGap) / count;
    for (int i = 0; i < count; ++i) {
        const double left = i * (width + kButtonGap);
        platform::Constraints::make(m_buttons.at(i)).left(left).width(width).bottom(0).height(kButtonHeight);
        // value(i) gives null for a destroyed divider, which is then skipped. With the numbers
        // above, divider 0 starts at 134.875 + 0.125 − 0.25 = 134.75 and is centred on the gap at
        // 135.
        if (i < count - 1 && m_dividers.value(i))
            platform::Constraints::make(m_dividers.at(i))
                .left(left + width + kButtonGap / 2 - kLineWidth / 2)
                .width(kLineWidth)
                .bottom(0)
                .height(kButtonHeight);
    }
}
