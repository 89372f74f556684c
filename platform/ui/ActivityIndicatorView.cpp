/*
 * Draws the spinner and turns it. startAnimating installs a repeating platform Timer that advances
 * m_phase one spoke per twelfth of a second and repaints, and stopAnimating drops the timer.
 * paintEvent fades each spoke by how far it trails the phase. Whenever the spinner is not turning,
 * its visibility follows m_hidesWhenStopped.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include "platform/Timer.h"

#include <QPainter>

#include <cmath>

namespace platform {

namespace {
constexpr int kSpokes = 12;
// One full turn of the twelve spokes per second.
constexpr double kStepSeconds = 1.0 / 12;
}

ActivityIndicatorView::ActivityIndicatorView(Style style, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
    , m_color(style == Style::Gray ? QColor(0x99, 0x99, 0x99) : QColor(Qt::white))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // m_hidesWhenStopped starts true, so a new spinner starts hidden.
    setVisible(!m_hidesWhenStopped);
}

ActivityIndicatorView::~ActivityIndicatorView() = default;

void ActivityIndicatorView::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void ActivityIndicatorView::startAnimating()
{
    if (isAnimating())
        return;
    m_timer = Timer::scheduledTimer(kStepSeconds, true, [this](Timer&) {
        m_phase = (m_phase + 1) % kSpokes;
        update();
    });
    if (m_hidesWhenStopped)
        show();
    update();
}

void ActivityIndicatorView::stopAnimating()
{
    m_timer.reset();
    if (m_hidesWhenStopped)
        hide();
    update();
}

bool ActivityIndicatorView::isAnimating() const
{
    // A timer that is present but no longer valid counts as stopped, so startAnimating makes a new
    // one.
    return m_timer && m_timer->isValid();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    if (!isAnimating())
        setVisible(!hides);
}

QSize ActivityIndicatorView::sizeHint() const
{
    return m_style == Style::WhiteLarge ? QSize(37, 37) : QSize(20, 20);
}

void ActivityIndicatorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const QPointF centre = QRectF(rect()).center();
    const double outer = side / 2;
    const double inner = outer * 0.45;
    QPen pen(m_color, std::max(1.5, side / 12), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the phase is brightest; the ones behind fade.
        const int age = (m_phase - i + kSpokes) % kSpokes;
        QColor color = m_color;
        color.setAlphaF(float(m_color.alphaF() * (1.0 - 0.7 * age / (kSpokes - 1))));
        pen.setColor(color);
        painter.setPen(pen);
        const double angle = 2 * M_PI * i / kSpokes - M_PI / 2;
        const QPointF dir(std::cos(angle), std::sin(angle));
        // The outer end is pulled in by half the pen width, so the round cap stays inside the
        // widget.
        painter.drawLine(centre + dir * inner, centre + dir * (outer - pen.widthF() / 2));
    }
}

} // namespace platform
