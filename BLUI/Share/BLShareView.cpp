/*
 * Builds and animates the share sheet lazily: until showInView calls setupViews, only the empty
 * full-screen view exists. setupViews frames a dark backdrop and, just below the screen, a bottom
 * panel holding the title, the target row and the cancel button. showInView then fades the
 * backdrop in and slides the panel up by its own height; dismiss reverses both and deletes the
 * sheet when the animation ends. Target buttons carry their index in kTargets as a "tag" property,
 * which itemButtonDidClick passes to the click event before scheduling the dismiss. m_tapped and
 * m_leaving each let their action happen once.
 */
#include "BLUI/Share/BLShareView.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/UIColor+BL.h"
#include "BLCore/UIFont+BL.h"
#include "BLCore/UIImage+BL.h"
#include "BLUI/Common/BLBlurView.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLMetrics.h"
#include "BLUI/Common/UIButton+BL.h"
#include "BLUI/Common/UIControl+BL.h"
#include "platform/Dispatch.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <QFontMetricsF>

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    const char* title = "分享到以下平台";
    const char* cancelTitle = "取消";
    double titleTop = 16;
    double titleHeight = 22;
    double rowGap = 24;
    double cancelGap = 30;
    double imageTitleSpace = 6;
    int titleFontSize = 16;
    int itemFontSize = 12;
    int cancelFontSize = 16;
} kShareStyle;

} // namespace

// The order here is the tag order: index 0 is the leftmost button and the tag passed to the click
// event.
const BLShareView::Target BLShareView::kTargets[4] = {
    {"微博", "icon_bro_share_weibo_n", "icon_bro_share_weibo_p"},
    {"微信", "icon_bro_share_weixin_n", "icon_bro_share_weixin_p"},
    {"朋友圈", "icon_bro_share_friends_n", "icon_bro_share_friends_p"},
    {"QQ", "icon_bro_share_qq_n", "icon_bro_share_qq_p"},
};

BLShareView::BLShareView()
{
    setObjectName(QStringLiteral("shareView"));
    // Transparent, so the only darkening comes from the backdrop's animated alpha.
    setBackgroundColor(Qt::transparent);
}

BLShareView* BLShareView::shareView()
{
    return new BLShareView;
}

double BLShareView::buttonX(int index, int count, double width)
{
    // A count of 0 or below leaves nothing to place.
    if (count <= 0)
        return 0;
    // Equal gaps before, between and after the buttons. Example: width 375 and 4 targets give a
    // gap of (375 - 4 x 55) / 5 = 31, so x = 31, 117, 203, 289, and the last button ends at 344,
    // 31 points from the edge.
    const double gap = (width - count * kButtonWidth) / (count + 1);
    return index * kButtonWidth + gap * (index + 1);
}

QList<platform::Button*> BLShareView::itemButtons() const
{
    QList<platform::Button*> buttons;
    // Buttons are held as QPointers, and any already destroyed are skipped, so the list can be
    // shorter than kTargets.
    for (const auto& button : m_itemButtons) {
        if (button)
            buttons << button;
    }
    return buttons;
}

void BLShareView::setupViews()
{
    const QRectF screen = platform::mainScreenBounds();
    // The sheet covers the whole main screen so the backdrop can catch taps anywhere outside the
    // panel.
    platform::setFrame(this, screen);

    auto* dark = new platform::View;
    dark->setObjectName(QStringLiteral("darkView"));
    dark->setBackgroundColor(QColor(Qt::black));
    platform::addSubview(this, dark);
    platform::setFrame(dark, QRectF(QPointF(0, 0), screen.size()));
    // The backdrop starts invisible and ignores touches; showInView turns on both inside its
    // animation.
    platform::setAlpha(dark, 0);
    platform::setUserInteractionEnabled(dark, false);
    auto* tap = new platform::TapGestureRecognizer([this](platform::GestureRecognizer* recognizer) {
        // Only a finished tap dismisses the sheet, not one that merely began or was cancelled.
        if (recognizer->state() == platform::GestureRecognizer::State::Ended)
            dismiss(recognizer);
    });
    tap->attachTo(dark);
    m_darkView = dark;

    auto* bottom = new platform::View;
    bottom->setObjectName(QStringLiteral("bottomView"));
    bottom->setBackgroundColor(Qt::transparent);
    platform::addSubview(this, bottom);
    // Placed just below the screen's bottom edge (y = screen height); showInView moves it up by
    // kPanelHeight so it rests at the bottom.
    platform::setFrame(bottom, QRectF(0, screen.height(), screen.width(), kPanelHeight));
    auto* blur = new BLBlurView(0);
    platform::addSubview(bottom, blur);
    platform::setFrame(blur, QRectF(0, 0, screen.width(), kPanelHeight));
    m_bottomView = bottom;

    setupTitle(screen.width());
    setupButtonRow(screen.width());
    setupCancelButton(screen.width());
}

void BLShareView::setupTitle(double width)
{
    auto* title = new platform::Label;
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setText(BLLocalizedString(QString::fromUtf8(kShareStyle.title)));
    title->setFont(BLFont::fontOfSize(kShareStyle.titleFontSize));
    title->setTextColor(BLColors::kText);
    title->setTextAlignment(Qt::AlignCenter);
    platform::addSubview(m_bottomView, title);
    // The label is framed to its measured text width, rounded up, and centred horizontally.
    const double titleWidth = std::ceil(QFontMetricsF(title->font()).horizontalAdvance(title->text()));
    platform::setFrame(title, QRectF((width - titleWidth) / 2, kShareStyle.titleTop, titleWidth,
                                     kShareStyle.titleHeight));
    // Lines beside the title, kept hidden.
    const QColor lineColor = BLColors::kBackground;
    const double lineY = kShareStyle.titleTop + kShareStyle.titleHeight / 2;
    // Each hidden line spans from 16 points beyond the panel edge to 16 points short of the title.
    // Example: width 375 and a title 112 wide give (375 - 112) / 2 - 32 = 99.5; the width is
    // clamped at 0 for titles too wide to leave room.
    const double lineWidth = std::max(0.0, (width - titleWidth) / 2 - 2 * kShareStyle.titleTop);
    for (double x : {kShareStyle.titleTop, (width + titleWidth) / 2 + kShareStyle.titleTop}) {
        auto* line = new platform::View;
        line->setBackgroundColor(lineColor);
        platform::addSubview(m_bottomView, line);
        platform::setFrame(line, QRectF(x, lineY, lineWidth, BLMetrics::kHairline));
        line->setHidden(true);
    }
}

void BLShareView::setupButtonRow(double width)
{
    auto* row = new platform::View;
    row->setObjectName(QStringLiteral("buttonRow"));
    row->setBackgroundColor(Qt::transparent);
    platform::addSubview(m_bottomView, row);
    // The row's top is 16 + 22 + 24 = 62 points inside the panel, and it is 78 points high.
    platform::setFrame(row, QRectF(0, kShareStyle.titleTop + kShareStyle.titleHeight + kShareStyle.rowGap, width,
                                   kButtonHeight));
    const int count = int(std::size(kTargets));
    for (int tag = 0; tag < count; ++tag) {
        const Target& target = kTargets[tag];
        auto* button = new platform::Button;
        button->setObjectName(QStringLiteral("itemButton"));
        // The index is stored on the button, and itemButtonDidClick reads it back as the tag.
        button->setProperty("tag", tag);
        button->setTitle(BLLocalizedString(QString::fromUtf8(target.title)));
        button->setTitleFont(BLFont::fontOfSize(kShareStyle.itemFontSize));
        button->setTitleColor(BLColors::kText);
        BLButton::setImageNormalNameHighlightedName(button, QString::fromLatin1(target.normalImage),
                                                    QString::fromLatin1(target.highlightedImage));
        platform::addSubview(row, button);
        platform::setFrame(button, QRectF(buttonX(tag, count, width), 0, kButtonWidth, kButtonHeight));
        // Image and title side by side are wider than the button: widen the
        // content area evenly so the title is not squeezed before both are
        // stacked, centred, image above title.
        const double excess = std::max(0.0, button->currentImage().size().width() + button->titleContentSize().width()
                                                - kButtonWidth);
        // Example: a 40-point image and a 24-point title give an excess of 40 + 24 - 55 = 9, so
        // the content area grows by 4.5 points on each side.
        button->setContentEdgeInsets({0, -excess / 2, 0, -excess / 2});
        BLButton::layoutButtonWithImageStyle(button, 0, kShareStyle.imageTitleSpace);
        // The handler captures a weak pointer, so a destroyed button reaches itemButtonDidClick as
        // null and is ignored there.
        QPointer<platform::Button> weak(button);
        BLControl::addActionHandler(button, [this, weak](platform::Control*) { itemButtonDidClick(weak); });
        m_itemButtons << button;
    }
}

void BLShareView::setupCancelButton(double width)
{
    // The top is 16 + 22 + 24 + 78 + 30 = 170, so the cancel button fills the last 216 - 170 = 46
    // points of the panel.
    const double top = kShareStyle.titleTop + kShareStyle.titleHeight + kShareStyle.rowGap + kButtonHeight + kShareStyle.cancelGap;
    auto* cancel = new platform::Button;
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setTitle(BLLocalizedString(QString::fromUtf8(kShareStyle.cancelTitle)));
    cancel->setTitleFont(BLFont::fontOfSize(kShareStyle.cancelFontSize));
    cancel->setTitleColor(BLColors::kText);
    cancel->setBackgroundColor(Qt::transparent);
    // Only the highlighted state gets a picture: a solid line-coloured image of the button's size
    // shows while it is pressed.
    cancel->setBackgroundImage(
        platform::Image(BLImage::imageWithColor(BLColors::kLine, QSizeF(width, kPanelHeight - top)), QString()),
        platform::Button::Highlighted);
    platform::addSubview(m_bottomView, cancel);
    platform::setFrame(cancel, QRectF(0, top, width, kPanelHeight - top));
    BLControl::addActionHandler(cancel, [this](platform::Control* control) { dismiss(control); });

    auto* line = new platform::View;
    line->setObjectName(QStringLiteral("cancelLine"));
    line->setBackgroundColor(BLColors::kLine);
    platform::addSubview(m_bottomView, line);
    // A hairline along the cancel button's top edge.
    platform::setFrame(line, QRectF(0, top, width, BLMetrics::kHairline));
}

void BLShareView::show()
{
    // Without a key window nothing is shown, and the sheet is never built.
    if (QWidget* window = platform::Application::shared().keyWindow())
        showInView(window);
}

void BLShareView::showInView(QWidget* view)
{
    if (!view)
        return;
    // Views are built only here, sized to the main screen, so itemButtons is empty before the
    // sheet is shown.
    setupViews();
    platform::addSubview(view, this);
    QWidget::show();
    raise();
    QPointer<platform::View> dark = m_darkView;
    QPointer<platform::View> bottom = m_bottomView;
    platform::animate(kAnimationDuration, 0, platform::AnimationCurve::EaseOut, [&] {
        platform::setAlpha(dark, kBackdropAlpha);
        platform::setUserInteractionEnabled(dark, true);
        platform::setUserInteractionEnabled(this, true);
        const QRectF f = platform::frame(bottom);
        // Moves the panel up by its own height, from y = screen height to screen height - 216.
        platform::setFrame(bottom, f.translated(0, -f.height()));
    });
}

void BLShareView::dismiss(QObject*)
{
    // Backdrop taps, cancel and the delayed dismiss after a target can all arrive; only the first
    // one animates.
    if (m_leaving)
        return;
    m_leaving = true;
    QPointer<BLShareView> self(this);
    QPointer<platform::View> dark = m_darkView;
    QPointer<platform::View> bottom = m_bottomView;
    platform::animate(kAnimationDuration, 0, platform::AnimationCurve::EaseOut, [&] {
        platform::setAlpha(dark, 0);
        platform::setUserInteractionEnabled(dark, false);
        if (bottom) {
            const QRectF f = platform::frame(bottom);
            platform::setFrame(bottom, f.translated(0, f.height()));
        }
    }, [self](bool) {
        if (!self)
            return;
        self->hide();
        self->deleteLater();
    });
}

void BLShareView::itemButtonDidClick(platform::Button* button)
{
    // One tap per sheet: a second share would go out with the text and
    // options the first one changed in the message.
    if (!button || m_tapped || m_leaving)
        return;
    // Set before the callback runs, so a tap made while it runs is already refused.
    m_tapped = true;
    const int tag = button->property("tag").toInt();
    if (m_block) {
        // The callback runs from a copy, so it stays alive even if it replaces the click event
        // while running.
        const ClickEvent block = m_block;
        block(tag);
    }
    QPointer<BLShareView> self(this);
    // Dismisses kDismissDelayMs (300 ms) after the tap, whatever the share does; the QPointer
    // skips this if the sheet has already been freed.
    platform::dispatch::mainAfter(std::chrono::milliseconds(kDismissDelayMs), [self] {
        if (self)
            self->dismiss(nullptr);
    });
}
