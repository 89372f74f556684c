/*
 * Shows the live's introduction as a bottom sheet over a dark mask. Nothing is built until
 * showInView: it measures the host view, builds the mask, the sheet, its title, hairline,
 * read-only text and one button, then slides the sheet up. dismiss slides it back and deletes the
 * view afterwards; m_leaving lets this happen once. The button dismisses and then calls the event
 * block with the type, while a release outside the sheet only dismisses.
 */
#include "BLUI/Live/BLLiveIntroduceView.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/UIFont+BL.h"
#include "BLCore/UIImage+BL.h"
#include "BLUI/Common/BLBlurView.h"
#include "BLUI/Common/BLColorImage.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLMetrics.h"
#include "BLUI/Common/UIControl+BL.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

#include <QFontMetricsF>
#include <QMouseEvent>

#include <spdlog/spdlog.h>

#include <cmath>

namespace {

// The look: sizes and gaps in points, font sizes, colours and the texts
// shown.
constexpr struct {
    const char* title = "直播简介";
    const char* editTitle = "修改";
    const char* closeTitle = "关闭";
    double titleInset = 12;
    double lineGap = 12;
    double textTop = 20;
    double textSide = 10;
    double buttonGap = 10;
    int fontSize = 16;
} kLiveIntroduceViewStyle;

// Adds a full-width line of hairline height at y to parent and returns it.
platform::View* hairline(QWidget* parent, const QString& name, double y, double width)
{
    auto* line = new platform::View;
    line->setObjectName(name);
    line->setBackgroundColor(BLColors::kLine);
    platform::addSubview(parent, line);
    platform::setFrame(line, QRectF(0, y, width, BLMetrics::kHairline));
    return line;
}

} // namespace

// The type chooses the button: 0 gives the themed edit button, any other value the plain close
// button.
BLLiveIntroduceView::BLLiveIntroduceView(long type, QWidget* parent) : platform::View(parent), m_viewType(type)
{
    setObjectName(QStringLiteral("liveIntroduceView"));
    setBackgroundColor(Qt::transparent);
}

BLLiveIntroduceView::~BLLiveIntroduceView()
{
    spdlog::info("BLLiveIntroduceView dealloced");
}

void BLLiveIntroduceView::setupSubViews(const QSizeF& screen)
{
    platform::setFrame(this, QRectF(QPointF(0, 0), screen));

    auto* mask = new platform::View;
    mask->setObjectName(QStringLiteral("maskView"));
    mask->setBackgroundColor(Qt::black);
    platform::addSubview(this, mask);
    platform::setFrame(mask, QRectF(QPointF(0, 0), screen));
    platform::setAlpha(mask, 0);
    // Touches pass to the sheet's own view, which tells inside from outside.
    platform::setUserInteractionEnabled(mask, false);
    m_maskView = mask;

    const double width = screen.width();
    // An 800-point-tall screen gives a sheet 0.7 × 800 = 560 high.
    const double sheetHeight = kSheetHeightRatio * screen.height();
    auto* content = new platform::View;
    content->setObjectName(QStringLiteral("contentView"));
    content->setBackgroundColor(Qt::transparent);
    platform::addSubview(this, content);
    // Starts just below the screen's bottom edge, and the show animation raises it by its own
    // height.
    platform::setFrame(content, QRectF(0, screen.height(), width, sheetHeight));
    auto* blur = new BLBlurView(0);
    platform::addSubview(content, blur);
    platform::setFrame(blur, QRectF(0, 0, width, sheetHeight));
    m_contentView = content;

    auto* title = new platform::Label;
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setText(BLLocalizedString(QString::fromUtf8(kLiveIntroduceViewStyle.title)));
    title->setFont(BLFont::fontOfSize(kLiveIntroduceViewStyle.fontSize));
    title->setTextColor(BLColors::kText);
    platform::addSubview(content, title);
    // The title's frame is measured from its font, rounded up to whole points.
    const QFontMetricsF metrics(title->font());
    const QSizeF titleSize(std::ceil(metrics.horizontalAdvance(title->text())), std::ceil(metrics.height()));
    const double titleInset = kLiveIntroduceViewStyle.titleInset;
    platform::setFrame(title, QRectF(QPointF(titleInset, titleInset), titleSize));

    // The hairline sits 12 under the title: 12 + title height + 12.
    const double lineY = titleInset + titleSize.height() + kLiveIntroduceViewStyle.lineGap;
    hairline(content, QStringLiteral("titleLine"), lineY, width);

    // The button keeps to the sheet's bottom; the text takes what is left.
    const double textTop = lineY + BLMetrics::kHairline + kLiveIntroduceViewStyle.textTop;
    // On a 560-high sheet the text must end at 560 - 44 - 10 = 506.
    const double textBottom = sheetHeight - kButtonHeight - kLiveIntroduceViewStyle.buttonGap;
    auto* text = new platform::TextView;
    text->setObjectName(QStringLiteral("introductionTextView"));
    text->setEditable(false);
    text->setFont(BLFont::fontOfSize(kLiveIntroduceViewStyle.fontSize));
    text->setTextColor(BLColors::kText);
    text->setBackgroundColor(Qt::transparent);
    text->setText(m_liveRoomIntroduction);
    platform::addSubview(content, text);
    const double textSide = kLiveIntroduceViewStyle.textSide;
    // A screen too short for any text gives a zero-height text view instead of a negative one.
    platform::setFrame(text, QRectF(textSide, textTop, width - 2 * textSide, std::max(0.0, textBottom - textTop)));
    m_textView = text;

    setupButton(width, sheetHeight);
}

void BLLiveIntroduceView::setupButton(double width, double sheetHeight)
{
    auto* button = new platform::Button;
    button->setObjectName(QStringLiteral("introduceSheetButton"));
    button->setTitleFont(BLFont::fontOfSize(kLiveIntroduceViewStyle.fontSize));
    // Type 0 fills the button with the theme colour and a pressed shade.
    if (m_viewType == 0) {
        button->setTitle(BLLocalizedString(QString::fromUtf8(kLiveIntroduceViewStyle.editTitle)));
        button->setTitleColor(BLColors::kTextOnTheme, platform::Button::Normal);
        button->setTitleColor(BLColors::kTitlePressed,
                              platform::Button::Highlighted);
        button->setBackgroundImage(BLColorImage::onePixel(BLColors::kTheme), platform::Button::Normal);
        button->setBackgroundImage(BLColorImage::onePixel(BLColors::kThemePressed), platform::Button::Highlighted);
    } else {
        button->setTitle(BLLocalizedString(QString::fromUtf8(kLiveIntroduceViewStyle.closeTitle)));
        button->setTitleColor(BLColors::kText, platform::Button::Normal);
        button->setBackgroundColor(Qt::transparent);
        button->setBackgroundImage(BLColorImage::onePixel(BLColors::kLine),
                                   platform::Button::Highlighted);
    }
    platform::addSubview(m_contentView, button);
    const double top = sheetHeight - kButtonHeight;
    platform::setFrame(button, QRectF(0, top, width, kButtonHeight));
    // Only the plain button gets a hairline on its top edge, marking it off from the text.
    if (m_viewType != 0)
        hairline(m_contentView, QStringLiteral("buttonLine"), top, width);
    // Both types run the same handler; only the type passed to the block tells them apart.
    BLControl::addActionHandler(button, [this](platform::Control*) { closeButtonClicked(); });
    m_button = button;
}

void BLLiveIntroduceView::show()
{
    if (QWidget* window = platform::Application::shared().keyWindow())
        showInView(window);
}

void BLLiveIntroduceView::showInView(QWidget* view)
{
    // Views are built only once, so a second show while m_contentView lives does nothing.
    if (!view || m_contentView)
        return;
    QSizeF screen = platform::bounds(view).size();
    // A host view with no size yet falls back to the main screen's size.
    if (screen.isEmpty())
        screen = platform::mainScreenBounds().size();
    setupSubViews(screen);
    platform::addSubview(view, this);
    QWidget::show();
    raise();
    QPointer<platform::View> mask = m_maskView;
    QPointer<platform::View> content = m_contentView;
    // Darkens the mask and moves the sheet up by its height, e.g. from y 800 to 240 on an
    // 800-point screen.
    platform::animate(kAnimationDuration, 0, platform::AnimationCurve::EaseOut, [&] {
        platform::setAlpha(mask, kMaskAlpha);
        const QRectF f = platform::frame(content);
        platform::setFrame(content, f.translated(0, -f.height()));
    });
}

void BLLiveIntroduceView::dismiss()
{
    // Ignores a second dismiss, and a dismiss before the sheet was ever built.
    if (m_leaving || !m_contentView)
        return;
    m_leaving = true;
    // The completion runs later, so it checks the guarded pointer and skips a view already
    // deleted.
    QPointer<BLLiveIntroduceView> self(this);
    QPointer<platform::View> mask = m_maskView;
    QPointer<platform::View> content = m_contentView;
    platform::animate(kAnimationDuration, 0, platform::AnimationCurve::EaseOut, [&] {
        platform::setAlpha(mask, 0);
        const QRectF f = platform::frame(content);
        platform::setFrame(content, f.translated(0, f.height()));
    }, [self](bool) {
        if (!self)
            return;
        self->hide();
        self->deleteLater();
    });
}

void BLLiveIntroduceView::closeButtonClicked()
{
    // A second tap while the sheet slides away reports nothing more.
    if (m_leaving)
        return;
    dismiss();
    if (m_block) {
        // Calls a copy, so the callback may replace the event block without destroying the
        // function it is running in.
        const EventBlock block = m_block;
        block(this, m_viewType);
    }
}

void BLLiveIntroduceView::mousePressEvent(QMouseEvent* event)
{
    // Accepts the press so it does not reach the views below the sheet.
    event->accept();
}

void BLLiveIntroduceView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Only a release outside the sheet's frame dismisses; releases on the sheet are swallowed.
    if (m_contentView && !platform::frame(m_contentView).contains(event->position()))
        dismiss();
}
