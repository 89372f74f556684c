#pragma once
// The progress HUD: a view that covers its superview (taking its touches
// while shown) with a rounded box in the middle holding a spinner and/or a
// label; and the HUD service (platform/Hud.h) built on it, which the
// application registers for the layers below.
#include "platform/Hud.h"
#include "platform/ScheduledTask.h"
#include "platform/ui/View.h"

#include <functional>

namespace platform {

class ActivityIndicatorView;
class Label;

class ProgressHud : public View {
    Q_OBJECT
public:
    static constexpr double kMargin = 20;
    static constexpr double kPadding = 4;
    static constexpr double kFadeDuration = 0.3;

    ProgressHud(QWidget* superview, const Hud::Options& options);
    ~ProgressHud() override;

    Hud::Mode mode() const { return m_options.mode; }
    QString labelText() const;
    void setLabelText(const QString& text);

    void showAnimated(bool animated);
    // Fades out (or goes at once) after the delay, then leaves its
    // superview. A HUD on its way out ignores further hides, except one
    // without animation, which removes it at once.
    void hideAnimated(bool animated, std::chrono::milliseconds afterDelay = std::chrono::milliseconds(0));
    bool isHiding() const { return m_hiding; }
    bool hasFinished() const { return m_finished; }

    // Hears every label text a HUD shows, when it is made and whenever it
    // changes (empty texts are not told): the automation channel keeps the
    // toasts and progress captions of a run this way. The observer goes
    // with its owner. Main thread only.
    using TextObserver = std::function<void(const QString& text)>;
    static void observeShownTexts(QObject* owner, TextObserver observer);

    View* bezelView() const { return m_bezel; }
    Label* label() const { return m_label; }
    ActivityIndicatorView* indicator() const { return m_indicator; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutBezel();
    void done();
    static void tellObservers(const QString& text);

    Hud::Options m_options;
    View* m_bezel = nullptr;
    Label* m_label = nullptr;
    ActivityIndicatorView* m_indicator = nullptr;
    bool m_hiding = false;
    bool m_finished = false;
    ScheduledTask m_delayedHide;
};

// The HUD service over ProgressHud views; the default view is the key
// window.
class WidgetHud final : public Hud {
public:
    static WidgetHud& instance();

    QObject* defaultView() override;
    QObject* show(QObject* view, const Options& options, bool animated) override;
    void setLabelText(QObject* hud, const QString& text) override;
    void hide(QObject* hud, bool animated, std::chrono::milliseconds afterDelay) override;
    QObject* hudForView(QObject* view) override;
};

} // namespace platform
