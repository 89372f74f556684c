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
#include "platform/ui/ProgressHud.h"
#include "support/HudRecord.h"

namespace bltest {

class RecordingHud final : public HudRecord {
public:
    QObject* defaultView() override { return widgets().defaultView(); }
    QObject* show(QObject* view, const Options& options, bool animated) override
    {
        QObject* hud = widgets().show(view, options, animated);
        noteShown(hud, options);
        return hud;
    }
    void setLabelText(QObject* hud, const QString& text) override
    {
        noteLabel(hud, text);
        widgets().setLabelText(hud, text);
    }
    void hide(QObject* hud, bool animated, std::chrono::milliseconds afterDelay) override
    {
        noteHidden(hud);
        widgets().hide(hud, animated, afterDelay);
    }
    QObject* hudForView(QObject* view) override { return widgets().hudForView(view); }

private:
    static platform::WidgetHud& widgets() { return platform::WidgetHud::instance(); }
};

} // namespace bltest
