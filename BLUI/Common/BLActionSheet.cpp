#include "BLUI/Common/BLActionSheet.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/NSObject+BL.h"
#include "BLCore/UIColor+BL.h"
#include "BLCore/UIFont+BL.h"
#include "BLCore/UIImage+BL.h"
#include "BLUI/Common/BLBlurView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <QFontMetricsF>
#include <QMouseEvent>

namespace {

constexpr double kDefaultDuration = 0.3;
constexpr double kDefaultOpacity = 0.3;
const char* const kSeparatorColor = "E6E6E3";
const char* const kHighlightColor = "E5E5E5";

// The dimmed background: a tap on it closes the sheet.
class DimView : public platform::View {
public:
    std::function<void()> onTap;

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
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

BLActionSheet::BLActionSheet(const QString& title, const QStringList& buttonTitles, int redButtonIndex,
                             ClickedBlock clicked)
    : m_title(title)
    , m_buttonTitles(buttonTitles)
    , m_redButtonIndex(redButtonIndex)
    , m_clickedBlock(std::move(clicked))
{
}

BLActionSheet::BLActionSheet(const QString& title, const QStringList& buttonTitles, int redButtonIndex,
                             BLActionSheetDelegate* delegate)
    : BLActionSheet(title, buttonTitles, redButtonIndex, ClickedBlock())
{
    m_delegate.reset(delegate);
}

BLActionSheet::~BLActionSheet()
{
    if (m_backWindow && m_backWindow != parentWidget())
        m_backWindow->deleteLater();
}

BLActionSheet* BLActionSheet::sheetWithTitle(const QString& title, const QStringList& buttonTitles,
                                             int redButtonIndex, ClickedBlock clicked)
{
    return new BLActionSheet(title, buttonTitles, redButtonIndex, std::move(clicked));
}

BLActionSheet* BLActionSheet::sheetWithTitle(const QString& title, const QStringList& buttonTitles,
                                             int redButtonIndex, BLActionSheetDelegate* delegate)
{
    return new BLActionSheet(title, buttonTitles, redButtonIndex, delegate);
}

QString BLActionSheet::cancelText() const
{
    return m_cancelText.isEmpty() ? BLLocalizedString(QStringLiteral("取消")) : m_cancelText;
}

QFont BLActionSheet::textFont() const
{
    return m_hasTextFont ? m_textFont : BLFont::fontOfSize(16);
}

QColor BLActionSheet::textColor() const
{
    return m_textColor.isValid() ? m_textColor : BLColor::colorWithHexString(QStringLiteral("#2B2727"));
}

double BLActionSheet::animationDuration() const
{
    return m_animationDuration > 0 ? m_animationDuration : kDefaultDuration;
}

double BLActionSheet::backgroundOpacity() const
{
    return m_backgroundOpacity > 0 ? m_backgroundOpacity : kDefaultOpacity;
}

void BLActionSheet::addButtonTitle(const QString& title)
{
    m_buttonTitles << title;
}

QList<platform::Button*> BLActionSheet::buttons() const
{
    QList<platform::Button*> result;
    for (const auto& button : m_buttons) {
        if (button)
            result << button;
    }
    return result;
}

QWidget* BLActionSheet::promptButton(int index) const
{
    const QList<platform::Button*> built = buttons();
    return index >= 0 && index < built.size() ? built[index] : nullptr;
}

void BLActionSheet::build()
{
    // A sheet is built anew at each show from its current settings.
    for (QObject* child : children()) {
        if (auto* widget = qobject_cast<QWidget*>(child))
            delete widget;
    }
    m_buttons.clear();
    m_leaving = false;

    const QRectF screen = platform::mainScreenBounds();
    const double W = screen.width();
    const double H = screen.height();
    const bool hasTitle = BLObject::isValidString(m_title);
    const double T = hasTitle ? kTitleHeight : 0;
    const int n = int(m_buttonTitles.size());

    auto* dark = new DimView;
    dark->setBackgroundColor(BLColor::colorWithHexString(QStringLiteral("000000")));
    platform::addSubview(this, dark);
    platform::setFrame(dark, QRectF(0, 0, W, H));
    platform::setAlpha(dark, 0);
    platform::setUserInteractionEnabled(dark, false);
    QPointer<BLActionSheet> self(this);
    dark->onTap = [self] {
        if (self)
            self->dismiss();
    };
    m_darkView = dark;

    auto* bottom = new PanelView;
    bottom->setBackgroundColor(Qt::transparent);
    m_bottomView = bottom;
    const double panelHeight = T + kButtonHeight * n + kButtonHeight;
    auto* blur = new BLBlurView(0, bottom);
    platform::setFrame(blur, QRectF(0, 0, W, panelHeight));
    blur->show();

    if (hasTitle) {
        const QFontMetricsF metrics(BLFont::fontOfSize(13));
        const double rise = metrics.horizontalAdvance(m_title) > W - 30 ? kLongTitleRise : 0;
        auto* header = new platform::View(bottom);
        header->setObjectName(QStringLiteral("titleHeader"));
        header->setBackgroundColor(Qt::white);
        platform::setFrame(header, QRectF(0, -rise, W, kTitleHeight + rise));
        header->show();
        auto* label = new platform::Label(header);
        label->setText(m_title);
        label->setNumberOfLines(2);
        label->setTextColor(BLColor::colorWithHexString(QStringLiteral("2B2B27"), 0.4));
        label->setTextAlignment(Qt::AlignHCenter);
        label->setFont(BLFont::fontOfSize(13));
        platform::setFrame(label, QRectF(15, 0, W - 30, kTitleHeight + rise));
        label->show();
    }

    const platform::Image highlight(
        BLImage::imageWithColor(BLColor::colorWithHexString(QString::fromLatin1(kHighlightColor)),
                                QSizeF(W, kButtonHeight)));
    auto makeButton = [&](int tag, const QString& title, const QColor& color) {
        auto* button = new platform::Button(bottom);
        button->setProperty("tag", tag);
        platform::setFrame(button, QRectF(0, T + kButtonHeight * tag, W, kButtonHeight));
        button->setBackgroundColor(QColor(255, 255, 255, 178)); // white at 0.7
        button->setBackgroundImage(highlight, platform::Button::Highlighted);
        button->setTitle(title);
        button->setTitleFont(textFont());
        button->setTitleColor(color);
        button->show();
        m_buttons << button;
        return button;
    };
    for (int i = 0; i < n; ++i) {
        const QColor color = i == m_redButtonIndex ? QColor(255, 0, 0) : textColor();
        auto* button = makeButton(i, m_buttonTitles[i], color);
        connect(button, &QAbstractButton::clicked, this, [this, button] { didClickBtn(button); });
    }
    auto addLine = [&](int index) {
        auto* line = new platform::View(bottom);
        line->setBackgroundColor(BLColor::colorWithHexString(QString::fromLatin1(kSeparatorColor)));
        platform::setFrame(line, QRectF(0, T + kButtonHeight * index, W, 0.5));
        line->show();
    };
    for (int i = 0; i < n; ++i)
        addLine(i);
    auto* cancel = makeButton(n, cancelText(), BLColor::colorWithHexString(QStringLiteral("#2B2727")));
    connect(cancel, &QAbstractButton::clicked, this, [this] { didClickCancelBtn(); });
    addLine(n);

    platform::setFrame(bottom, QRectF(0, H, W, panelHeight));
    platform::setFrame(this, screen);
}

void BLActionSheet::showInView(QWidget* view)
{
    if (!view)
        return;
    build();
    platform::addSubview(this, m_bottomView);
    platform::addSubview(view, this);
    QWidget::show();
    animateIn(view);
}

QWidget* BLActionSheet::ensureBackWindow()
{
    if (!m_backWindow) {
        QWidget* window = platform::Application::shared().keyWindow();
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
    platform::animate(animationDuration(), 0, platform::AnimationCurve::EaseOut, [&] {
        platform::setAlpha(dark, opacity);
        platform::setUserInteractionEnabled(dark, true);
        const QRectF f = platform::frame(bottom);
        platform::setFrame(bottom, f.translated(0, -f.height()));
    });
}

void BLActionSheet::animateOut(std::function<void()> beforeLeaving)
{
    if (m_leaving)
        return;
    m_leaving = true;
    QPointer<BLActionSheet> self(this);
    QPointer<platform::View> dark = m_darkView;
    QPointer<platform::View> bottom = m_bottomView;
    platform::animate(animationDuration(), 0, platform::AnimationCurve::EaseOut, [&] {
        platform::setAlpha(dark, 0);
        platform::setUserInteractionEnabled(dark, false);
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
    deleteLater();
}

void BLActionSheet::dismiss()
{
    animateOut({});
}

void BLActionSheet::didClickBtn(platform::Button* button)
{
    if (!button || m_leaving)
        return;
    const int index = button->property("tag").toInt();
    dismiss();
    if (BLActionSheetDelegate* d = m_delegate.get())
        d->actionSheet(this, index);
    if (m_clickedBlock) {
        auto block = m_clickedBlock;
        block(index);
    }
}

void BLActionSheet::didClickCancelBtn()
{
    if (m_leaving)
        return;
    QPointer<BLActionSheet> self(this);
    const int index = cancelButtonIndex();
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
