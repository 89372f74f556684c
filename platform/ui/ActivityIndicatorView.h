#pragma once
// The platform's spinner: twelve spokes turning while animating, hidden
// while stopped unless told otherwise. It turns on a platform Timer.
#include <QColor>
#include <QWidget>

#include <memory>

namespace platform {

class Timer;

class ActivityIndicatorView : public QWidget {
    Q_OBJECT
public:
    enum class Style { WhiteLarge, White, Gray };

    explicit ActivityIndicatorView(Style style = Style::White, QWidget* parent = nullptr);
    ~ActivityIndicatorView() override;

    Style style() const { return m_style; }
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;

    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);

    // 37 points for the large style, 20 otherwise.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style m_style;
    QColor m_color;
    bool m_hidesWhenStopped = true;
    int m_phase = 0;
    std::unique_ptr<Timer> m_timer;
};

} // namespace platform
