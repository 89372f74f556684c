/*
 * Builds and runs a bottom action sheet from its current settings: each show deletes the previous
 * child widgets and rebuilds a dim layer, a panel with an optional title header, a blurred
 * backing, one button per title and a cancel button. show() and showInView() build the sheet,
 * attach the panel inside the sheet and the sheet inside the target, then animateIn fades the dim
 * layer to the background opacity and lifts the panel from below the screen. All exits go through
 * animateOut, which m_leaving limits to one run; it slides the panel down, then runs an optional
 * hook and leave(), which hides the sheet and schedules its deletion. A button tap reports its tag
 * at once, while cancel reports cancelButtonIndex() only after the slide-out ends.
 */
#include "BLUI/Common/BLActionSheet.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/NSObject+BL.h"
#include "BLCore/UIFont+BL.h"
#include "BLCore/UIImage+BL.h"
#include "BLUI/Common/BLBlurView.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLMetrics.h"
#include "BLUI/Common/UIControl+BL.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <QFontMetricsF>
#include <QMouseEvent>

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    // Used whenever m_animationDuration is zero or negative.
    double defaultDuration = 0.3;
    // Used whenever m_backgroundOpacity is zero or negative.
    double defaultOpacity = 0.3;
} kActionSheetStyle;

// The dimmed background: a tap on it closes the sheet.
class DimView : public platform::View {
public:
    // Called on a release inside the view; if it is left empty, a tap does nothing.
    std::function<void()> onTap;

protected:
    // Accepting the press makes this view the one that receives the matching release.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Only a release that ends inside the bounds counts, so a press that is dragged off the
        // dim view closes nothing.
        if (rect().contains(event->position().toPoint()) && onTap)
            onTap();
    }
};

// The panel takes the touches that miss its buttons, so they do not reach
// the dimmed background.
class PanelView : public platform::View {
protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

} // namespace

// Only stores the settings; nothing is built until a show.
BLActionSheet::BLActionSheet(const QString& title, const QStringList& buttonTitles, int redButtonIndex,
                             ClickedBlock clicked)
    : m_title(title)
    , m_buttonTitles(buttonTitles)
    , m_redButtonIndex(redButtonIndex)
    , m_clickedBlock(std::move(clicked))
{
}

// Delegates to the block constructor with an empty block, so this sheet reports only to the
// delegate unless a block is set later.
BLActionSheet::BLActionSheet(const QString& title, const QStringList& buttonTitles, int redButtonIndex,
                             BLActionSheetDelegate* delegate)
    : BLActionSheet(title, buttonTitles, redButtonIndex, ClickedBlock())
{
    m_delegate.reset(delegate);
}

BLActionSheet::~BLActionSheet()
{
    // The back window is queued for deletion only when it exists and is not the sheet's parent;
    // after show() it is the parent, and after showInView() it was never made.
    if (m_backWindow && m_backWindow != parentWidget())
        m_backWindow->deleteLater();
}

BLActionSheet* BLActionSheet::sheetWithTitle(const QString& title, const QStringList& buttonTitles,
                                             int redButtonIndex, ClickedBlock clicked)
{
    // Heap-allocated; once shown, the sheet deletes itself in leave().
    return new BLActionSheet(title, buttonTitles, redButtonIndex, std::move(clicked));
}

BLActionSheet* BLActionSheet::sheetWithTitle(const QString& title, const QStringList& buttonTitles,
                                             int redButtonIndex, BLActionSheetDelegate* delegate)
{
    return new BLActionSheet(title, buttonTitles, redButtonIndex, delegate);
}

QString BLActionSheet::cancelText() const
{
    // An empty cancel text counts as unset and falls back to the localized default.
    return m_cancelText.isEmpty() ? BLLocalizedString(QStringLiteral("取消")) : m_cancelText;
}

QFont BLActionSheet::textFont() const
{
    // m_hasTextFont separates a set font from the default-constructed QFont, because a QFont has
    // no empty state to test.
    return m_hasTextFont ? m_textFont : BLFont::fontOfSize(BLMetrics::kBodyFontSize);
}

QColor BLActionSheet::textColor() const
{
    // A default-constructed (invalid) QColor means the colour is unset.
    return m_textColor.isValid() ? m_textColor : BLColors::kText;
}

double BLActionSheet::animationDuration() const
{
    return m_animationDuration > 0 ? m_animationDuration : kActionSheetStyle.defaultDuration;
}

double BLActionSheet::backgroundOpacity() const
{
    return m_backgroundOpacity > 0 ? m_backgroundOpacity : kActionSheetStyle.defaultOpacity;
}

void BLActionSheet::addButtonTitle(const QString& title)
{
    // Takes effect only at the next build; a sheet that is already shown keeps its buttons.
    m_buttonTitles << title;
}

QList<platform::Button*> BLActionSheet::buttons() const
{
    QList<platform::Button*> result;
    for (const auto& button : m_buttons) {
        // m_buttons holds QPointers, so buttons destroyed since the last build read as null and
        // are left out.
        if (button)
            result << button;
    }
    return result;
}

QWidget* BLActionSheet::promptButton(int index) const
{
    const QList<platform::Button*> built = buttons();
    // Indexes only the live buttons, so the cancel button sits at the number of titles; an index
    // out of range gives null.
    return index >= 0 && index < built.size() ? built[index] : nullptr;
}

void BLActionSheet::build()
{
    // A sheet is built anew at each show from its current settings.
    for (QObject* child : children()) {
        // Every child widget goes, including the old dim view and panel with everything they hold;
        // QObject children that are not widgets stay.
        if (auto* widget = qobject_cast<QWidget*>(child))
            delete widget;
    }
    m_buttons.clear();
    // Lets a rebuilt sheet leave again.
    m_leaving = false;

    // All sizes come from the main screen, not from the view the sheet is shown in.
    const QRectF screen = platform::mainScreenBounds();
    buildDarkView(screen.size());
    // The panel is not yet inside the sheet; the show methods add it after build, so it stacks
    // above the dim view.
    auto* bottom = new PanelView;
    bottom->setBackgroundColor(Qt::transparent);
    m_bottomView = bottom;
    // A title too long for one line takes two: its header grows by the
    // rise, and the panel with it, so all of the title shows.
    const double titleHeight = buildTitleHeader(screen.width());
    // Example: a one-line title and two titles give 30 + 44 × 3 = 162 points; with no title the
    // panel is 44 × 3 = 132.
    const double panelHeight = titleHeight + kButtonHeight * (m_buttonTitles.size() + 1);
    // Style 0 gives the light blur.
    auto* blur = new BLBlurView(0);
    platform::addSubview(bottom, blur);
    platform::setFrame(blur, QRectF(0, 0, screen.width(), panelHeight));
    // Lowered beneath the header already added, and the buttons and hairlines added after it, so
    // they all draw over the blur.
    blur->lower();
    buildButtons(screen.width(), titleHeight);
    // Starts with its top at the bottom edge of the screen, fully out of view; animateIn lifts it
    // by its own height.
    platform::setFrame(bottom, QRectF(0, screen.height(), screen.width(), panelHeight));
    platform::setFrame(this, screen);
}

void BLActionSheet::buildDarkView(const QSizeF& screen)
{
    auto* dark = new DimView;
    dark->setBackgroundColor(Qt::black);
    platform::addSubview(this, dark);
    // Covers the whole screen behind the panel.
    platform::setFrame(dark, QRectF(QPointF(0, 0), screen));
    platform::setAlpha(dark, 0);
    // Starts transparent and ignores taps until animateIn fades it in and enables it.
    platform::setUserInteractionEnabled(dark, false);
    // Weak, so a tap that arrives after the sheet is gone does nothing.
    QPointer<BLActionSheet> self(this);
    dark->onTap = [self] {
        if (self)
            self->dismiss();
    };
    m_darkView = dark;
}

double BLActionSheet::buildTitleHeader(double width)
{
    // With no title there is no header, and the buttons start at 0.
    if (!BLObject::isValidString(m_title))
        return 0;
    const QFont font = BLFont::fontOfSize(kTitleFontSize);
    // Measured as one line against the label width (15-point margins on each side); e.g. on a
    // 375-point screen, a title wider than 345 points gets a 45-point header.
    const double rise = QFontMetricsF(font).horizontalAdvance(m_title) > width - 30 ? kLongTitleRise : 0;
    const double height = kTitleHeight + rise;
    auto* header = new platform::View;
    header->setObjectName(QStringLiteral("titleHeader"));
    header->setBackgroundColor(Qt::white);
    platform::addSubview(m_bottomView, header);
    platform::setFrame(header, QRectF(0, 0, width, height));
    auto* label = new platform::Label;
    label->setText(m_title);
    label->setNumberOfLines(2);
    label->setTextColor(BLColors::withAlpha(BLColors::kDialogText, 0.4));
    label->setTextAlignment(Qt::AlignHCenter);
    label->setFont(font);
    platform::addSubview(header, label);
    platform::setFrame(label, QRectF(15, 0, width - 30, height));
    return height;
}

void BLActionSheet::buildButtons(double width, double top)
{
    // One image in the pressed colour, sized full width by button height, shared by every button
    // as its highlighted background.
    const platform::Image highlight(BLImage::imageWithColor(BLColors::kPressedBackground, QSizeF(width, kButtonHeight)));
    const int n = int(m_buttonTitles.size());
    // Runs n + 1 times: tags 0 to n − 1 are the titles and tag n is cancel.
    for (int tag = 0; tag <= n; ++tag) {
        const bool cancel = tag == n;
        auto* button = new platform::Button;
        // didClickBtn reads this tag back as the reported index.
        button->setProperty("tag", tag);
        button->setBackgroundColor(BLColors::kFrostedWhite);
        button->setBackgroundImage(highlight, platform::Button::Highlighted);
        button->setTitle(cancel ? cancelText() : m_buttonTitles[tag]);
        button->setTitleFont(textFont());
        // Cancel always uses kText; a red index that matches no title, such as the default -1,
        // colours nothing.
        button->setTitleColor(cancel ? BLColors::kText : tag == m_redButtonIndex ? QColor(255, 0, 0) : textColor());
        platform::addSubview(m_bottomView, button);
        // Buttons stack downward from the header; e.g. under a 30-point header, tag 2 sits at 30 +
        // 88 = 118.
        platform::setFrame(button, QRectF(0, top + kButtonHeight * tag, width, kButtonHeight));
        // Weak, so a handler whose button is destroyed passes null, which didClickBtn ignores.
        QPointer<platform::Button> weakButton(button);
        BLControl::addActionHandler(button, [this, cancel, weakButton](platform::Control*) {
            if (cancel)
                didClickCancelBtn();
            else
                didClickBtn(weakButton);
        });
        m_buttons << button;
        // A hairline over the top edge of every button.
        auto* line = new platform::View;
        line->setBackgroundColor(BLColors::kLineLight);
        platform::addSubview(m_bottomView, line);
        // Same top as its button, one hairline tall.
        platform::setFrame(line, QRectF(0, top + kButtonHeight * tag, width, BLMetrics::kHairline));
    }
}

void BLActionSheet::showInView(QWidget* view)
{
    // With a null view, nothing is built or shown.
    if (!view)
        return;
    build();
    platform::addSubview(this, m_bottomView);
    platform::addSubview(view, this);
    QWidget::show();
    // The target is made to take input, then the slide starts.
    animateIn(view);
}

QWidget* BLActionSheet::ensureBackWindow()
{
    // Made once per sheet on the key window, then reused by later shows.
    if (!m_backWindow) {
        QWidget* window = platform::Application::shared().keyWindow();
        // With no key window there is no back window, and show() does nothing.
        if (!window)
            return nullptr;
        auto* back = new platform::View;
        back->setObjectName(QStringLiteral("BLActionSheetBackWindow"));
        back->setBackgroundColor(Qt::transparent);
        platform::addSubview(window, back);
        platform::setFrame(back, platform::mainScreenBounds());
        m_backWindow = back;
    }
    return m_backWindow;
}

void BLActionSheet::show()
{
    QWidget* back = ensureBackWindow();
    if (!back)
        return;
    back->show();
    // Shown again and raised to the top of the key window, because leave() hides it.
    back->raise();
    build();
    platform::addSubview(this, m_bottomView);
    platform::addSubview(back, this);
    QWidget::show();
    animateIn(back);
}

void BLActionSheet::animateIn(QWidget* target)
{
    platform::setUserInteractionEnabled(target, true);
    QPointer<platform::View> dark = m_darkView;
    QPointer<platform::View> bottom = m_bottomView;
    const double opacity = backgroundOpacity();
    // The block sets the end state: the dim view at the target opacity and taking taps, and the
    // panel moved up by its own height so its bottom meets the bottom of the screen.
    platform::animate(animationDuration(), 0, platform::AnimationCurve::EaseOut, [&] {
        platform::setAlpha(dark, opacity);
        platform::setUserInteractionEnabled(dark, true);
        const QRectF f = platform::frame(bottom);
        platform::setFrame(bottom, f.translated(0, -f.height()));
    });
}

void BLActionSheet::animateOut(std::function<void()> beforeLeaving)
{
    // A second exit during a slide-out is ignored, so further taps report nothing.
    if (m_leaving)
        return;
    m_leaving = true;
    QPointer<BLActionSheet> self(this);
    QPointer<platform::View> dark = m_darkView;
    QPointer<platform::View> bottom = m_bottomView;
    platform::animate(animationDuration(), 0, platform::AnimationCurve::EaseOut, [&] {
        platform::setAlpha(dark, 0);
        platform::setUserInteractionEnabled(dark, false);
        // The panel is moved only if it still exists.
        if (bottom) {
            const QRectF f = platform::frame(bottom);
            platform::setFrame(bottom, f.translated(0, f.height()));
        }
    }, [self, beforeLeaving = std::move(beforeLeaving)](bool) {
        if (beforeLeaving)
            beforeLeaving();
        if (self)
            self->leave();
    });
}

void BLActionSheet::leave()
{
    QWidget::hide();
    if (m_backWindow)
        m_backWindow->hide();
    // The object is deleted once control returns to the event loop, after this completion has
    // finished.
    deleteLater();
}

void BLActionSheet::dismiss()
{
    // No hook is passed, so nothing is reported.
    animateOut({});
}

void BLActionSheet::didClickBtn(platform::Button* button)
{
    if (!button || m_leaving)
        return;
    // The index is the tag set at build time, read before the dismissal starts.
    const int index = button->property("tag").toInt();
    // The slide-out starts, then the report runs at once, before the sheet has left; the delegate
    // is told before the block.
    dismiss();
    if (BLActionSheetDelegate* d = m_delegate.get())
        d->actionSheet(this, index);
    if (m_clickedBlock) {
        // A copy, so a block that replaces m_clickedBlock while it runs is not destroyed mid-call.
        auto block = m_clickedBlock;
        block(index);
    }
}

void BLActionSheet::didClickCancelBtn()
{
    if (m_leaving)
        return;
    QPointer<BLActionSheet> self(this);
    // Taken now: the number of titles.
    const int index = cancelButtonIndex();
    // The report waits in the hook until the slide-out ends; self guards against a sheet deleted
    // in the meantime.
    animateOut([self, index] {
        if (!self)
            return;
        if (BLActionSheetDelegate* d = self->m_delegate.get())
            d->actionSheet(self, index);
        if (self->m_clickedBlock) {
            auto block = self->m_clickedBlock;
            block(index);
        }
    });
}
