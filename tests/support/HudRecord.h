#pragma once
// What a recording HUD keeps, without any widget: the toasts in order, the
// texts the shared progress indicator showed (a repeat of the text it
// already shows is not noted again), and whether it shows now. While a
// recording HUD exists it is the shared HUD.
//
//     class MyHud final : public bltest::HudRecord {
//         QObject* show(QObject* view, const Options& o, bool) override
//         { QObject* hud = makeHud(); noteShown(hud, o); return hud; }
//         ...
//     };
//
// Main thread only. `RecordingHud` forwards to the widget HUD;
// `paytest::RecordingHud` shows nothing.
#include "platform/Hud.h"

#include <QPointer>
#include <QStringList>

namespace bltest {

class HudRecord : public platform::Hud {
public:
    HudRecord() : m_previous(platform::Hud::shared()) { platform::Hud::setShared(this); }
    ~HudRecord() override { platform::Hud::setShared(m_previous); }

    QStringList toasts;
    QStringList progressTexts;
    bool progressShown = false;

    QString lastToast() const { return toasts.isEmpty() ? QString() : toasts.last(); }

protected:
    void noteShown(QObject* hud, const Options& options)
    {
        if (options.mode == Mode::Text) {
            toasts << options.labelText;
            return;
        }
        m_progress = hud;
        progressShown = true;
        progressTexts << options.labelText;
    }
    void noteLabel(QObject* hud, const QString& text)
    {
        if (hud == m_progress && (progressTexts.isEmpty() || progressTexts.last() != text))
            progressTexts << text;
    }
    void noteHidden(QObject* hud)
    {
        if (hud && hud == m_progress) {
            progressShown = false;
            m_progress = nullptr;
        }
    }
    QObject* progressHud() const { return m_progress.data(); }

private:
    platform::Hud* m_previous;
    QPointer<QObject> m_progress;
};

} // namespace bltest
