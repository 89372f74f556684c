/*
 * Shows a HUD as a view laid over a superview, covering all of it and swallowing presses, with a
 * centred rounded bezel. The bezel holds a spinner in indeterminate mode above an optional label.
 * An event filter keeps the HUD the superview's size, and the bezel is re-laid on every resize and
 * label change. Every way of hiding ends in done(), which hides, unhooks the filter and schedules
 * deletion once. Each non-empty text shown is reported to observers, which are dropped when their
 * owner is destroyed. WidgetHud creates, updates, hides and finds these HUDs through the QObject
 * handle it returns.
 */
#include "platform/ui/ProgressHud.h"

#include "platform/Dispatch.h"
#include "platform/Fonts.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>

namespace platform {

ProgressHud::ProgressHud(QWidget* superview, const Hud::Options& options)
    : View(superview)
    , m_options(options)
{
    // Covers the superview from the start; the filter installed next keeps it covering after the
    // superview resizes.
    setGeometry(superview->rect());
    superview->installEventFilter(this);

    m_bezel = new View(this);
    m_bezel->setBackgroundColor(options.bezelColor);
    m_bezel->setCornerRadius(5);
    if (options.mode == Hud::Mode::Indeterminate) {
        m_indicator = new ActivityIndicatorView(ActivityIndicatorView::Style::WhiteLarge, m_bezel);
        m_indicator->setColor(options.contentColor);
        m_indicator->startAnimating();
    }
    m_label = new Label(m_bezel);
    m_label->setFont(boldSystemFont(16));
    m_label->setTextColor(options.contentColor);
    m_label->setTextAlignment(Qt::AlignHCenter);
    m_label->setNumberOfLines(options.labelLines);
    m_label->setText(options.labelText);
    layoutBezel();
    // The initial text counts as shown, so observers hear of it even if it never changes.
    tellObservers(options.labelText);
}

ProgressHud::~ProgressHud() = default;

QString ProgressHud::labelText() const
{
    return m_label->text();
}

void ProgressHud::setLabelText(const QString& text)
{
    // Observers hear only a text that differs from the current one, but layout runs every time.
    const bool changed = text != m_label->text();
    m_label->setText(text);
    layoutBezel();
    if (changed)
        tellObservers(text);
}

namespace {

struct ObserverEntry {
    QPointer<QObject> owner;
    ProgressHud::TextObserver observer;
};

QList<ObserverEntry>& textObservers()
{
    static QList<ObserverEntry> observers;
    return observers;
}

} // namespace

void ProgressHud::observeShownTexts(QObject* owner, TextObserver observer)
{
    textObservers().append({owner, std::move(observer)});
}

void ProgressHud::tellObservers(const QString& text)
{
    QList<ObserverEntry>& observers = textObservers();
    // Entries whose owner has been destroyed are pruned on every report, even for an empty text.
    observers.removeIf([](const ObserverEntry& entry) { return entry.owner.isNull(); });
    if (text.isEmpty())
        return;
    // Loops over a copy, so an observer that registers another during the call does not disturb
    // the loop.
    const QList<ObserverEntry> current = observers;
    for (const ObserverEntry& entry : current) {
        if (entry.owner)
            entry.observer(text);
    }
}

void ProgressHud::layoutBezel()
{
    const QSizeF area = size();
    // Leaves two margins on each side for the bezel's padding and a gap to the edge.
    const double maxWidth = std::max(0.0, area.width() - 4 * kMargin);
    QSizeF content(0, 0);
    QSizeF indicatorSize;
    if (m_indicator) {
        indicatorSize = m_indicator->sizeHint();
        content = indicatorSize;
    }
    QSizeF labelSize;
    const bool hasLabel = !m_label->text().isEmpty();
    m_label->setVisible(hasLabel);
    if (hasLabel) {
        // The label takes its one-line width, capped at maxWidth, and the height it needs to wrap
        // at that width.
        const double oneLine = std::min<double>(m_label->sizeHint().width(), maxWidth);
        labelSize = QSizeF(oneLine, m_label->heightForWidth(int(oneLine)));
        // A one-line label keeps its natural height instead of the wrapped one.
        if (m_options.labelLines == 1)
            labelSize.setHeight(m_label->sizeHint().height());
        content.setWidth(std::max(content.width(), labelSize.width()));
        // Padding goes between spinner and label only when both are present.
        content.setHeight(content.height() + (m_indicator ? kPadding : 0) + labelSize.height());
    }
    const QSizeF box(content.width() + 2 * kMargin, content.height() + 2 * kMargin);
    // Content 100x40 gives a bezel kMargin larger on every side, centred in the HUD.
    setFrame(m_bezel, QRectF(QPointF((area.width() - box.width()) / 2, (area.height() - box.height()) / 2), box));
    double y = kMargin;
    if (m_indicator) {
        setFrame(m_indicator, QRectF(QPointF((box.width() - indicatorSize.width()) / 2, y), indicatorSize));
        y += indicatorSize.height() + kPadding;
    }
    if (hasLabel)
        setFrame(m_label, QRectF(QPointF((box.width() - labelSize.width()) / 2, y), labelSize));
}

void ProgressHud::showAnimated(bool animated)
{
    show();
    raise();
    if (!animated)
        return;
    // Starts transparent and fades in over kFadeDuration.
    setAlpha(this, 0);
    animate(kFadeDuration, [this] { setAlpha(this, 1); });
}

void ProgressHud::hideAnimated(bool animated, std::chrono::milliseconds afterDelay)
{
    // A HUD fading out still goes at once when asked to without animation.
    if (m_finished || (m_hiding && (animated || afterDelay.count() > 0)))
        return;
    // When the timer fires, a delayed hide comes back here with no delay, unless the HUD is gone
    // by then.
    if (afterDelay.count() > 0) {
        QPointer<ProgressHud> self(this);
        m_delayedHide.schedule(afterDelay, [self, animated] {
            if (self)
                self->hideAnimated(animated);
        });
        return;
    }
    m_hiding = true;
    // The spinner stops only for an immediate hide; during a fade it keeps spinning.
    if (m_indicator && !animated)
        m_indicator->stopAnimating();
    if (!animated) {
        done();
        return;
    }
    QPointer<ProgressHud> self(this);
    // The completion checks the QPointer because the HUD may be gone before the fade ends.
    animate(kFadeDuration, [this] { setAlpha(this, 0); }, [self](bool) {
        if (self)
            self->done();
    });
}

void ProgressHud::done()
{
    // Guarded so that a fade completion after an immediate hide does not tear down twice.
    if (m_finished)
        return;
    m_finished = true;
    hide();
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    // Deferred deletion, since done can run from inside this object's own callbacks.
    deleteLater();
}

bool ProgressHud::eventFilter(QObject* watched, QEvent* event)
{
    // Only the superview's resizes are handled; every event still goes on to View.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return View::eventFilter(watched, event);
}

void ProgressHud::mousePressEvent(QMouseEvent* event)
{
    // The covered view takes no touches while the HUD shows.
    event->accept();
}

void ProgressHud::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    layoutBezel();
}

WidgetHud& WidgetHud::instance()
{
    static WidgetHud hud;
    return hud;
}

QObject* WidgetHud::defaultView()
{
    // With no view given, the key window is covered.
    return Application::shared().keyWindow();
}

QObject* WidgetHud::show(QObject* view, const Options& options, bool animated)
{
    // Returns null and shows nothing when neither the given view nor the key window is a QWidget.
    auto* superview = qobject_cast<QWidget*>(view ? view : defaultView());
    if (!superview)
        return nullptr;
    auto* hud = new ProgressHud(superview, options);
    hud->showAnimated(animated);
    return hud;
}

void WidgetHud::setLabelText(QObject* hud, const QString& text)
{
    // Handles that are not ProgressHuds, null included, are ignored.
    if (auto* progress = qobject_cast<ProgressHud*>(hud))
        progress->setLabelText(text);
}

void WidgetHud::hide(QObject* hud, bool animated, std::chrono::milliseconds afterDelay)
{
    if (auto* progress = qobject_cast<ProgressHud*>(hud))
        progress->hideAnimated(animated, afterDelay);
}

QObject* WidgetHud::hudForView(QObject* view)
{
    auto* superview = qobject_cast<QWidget*>(view ? view : defaultView());
    if (!superview)
        return nullptr;
    const QObjectList& children = superview->children();
    // Searches from the last child backward, so the most recently created unfinished HUD is found
    // first.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto* hud = qobject_cast<ProgressHud*>(*it);
        if (hud && !hud->hasFinished())
            return hud;
    }
    return nullptr;
}

} // namespace platform
