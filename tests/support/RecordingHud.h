#pragma once
// A HUD that forwards to the widget HUD and keeps a record: toasts in
// order, and whether the shared progress indicator shows and with which
// text. While it exists it is the shared HUD.
//
//     bltest::RecordingHud hud;
//     ...
//     EXPECT_EQ(hud.lastToast(), "邀请码已被使用");
//     EXPECT_FALSE(hud.progressShown);
//
// Main thread only; link platformui.
#include "platform/Hud.h"
#include "platform/ui/ProgressHud.h"

#include <QPointer>
#include <QStringList>

namespace bltest {

class RecordingHud final : public platform::Hud {
public:
    RecordingHud() : m_previous(platform::Hud::shared()) { platform::Hud::setShared(this); }
    ~RecordingHud() override { platform::Hud::setShared(m_previous); }

    QStringList toasts;
    QStringList progressTexts;
    bool progressShown = false;

    QObject* defaultView() override { return widgets().defaultView(); }
    QObject* show(QObject* view, const Options& options, bool animated) override
    {
        QObject* hud = widgets().show(view, options, animated);
        if (options.mode == Mode::Text) {
            toasts << options.labelText;
        } else {
            m_progress = hud;
            progressShown = true;
            progressTexts << options.labelText;
        }
        return hud;
    }
    void setLabelText(QObject* hud, const QString& text) override
    {
        if (hud == m_progress)
            progressTexts << text;
        widgets().setLabelText(hud, text);
    }
    void hide(QObject* hud, bool animated, std::chrono::milliseconds afterDelay) override
    {
        if (hud && hud == m_progress)
            progressShown = false;
        widgets().hide(hud, animated, afterDelay);
    }
    QObject* hudForView(QObject* view) override { return widgets().hudForView(view); }

    QString lastToast() const { return toasts.isEmpty() ? QString() : toasts.last(); }

private:
    static platform::WidgetHud& widgets() { return platform::WidgetHud::instance(); }
    platform::Hud* m_previous;
    QPointer<QObject> m_progress;
};

} // namespace bltest
