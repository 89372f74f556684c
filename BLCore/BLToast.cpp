#include "BLCore/BLToast.h"

#include "platform/Dispatch.h"
#include "platform/Hud.h"

#include <QPointer>

#include <spdlog/spdlog.h>

namespace {

// Main thread only.
QPointer<QObject> g_toast;
QPointer<QObject> g_progress;

platform::Hud::Options toastOptions(const QString& text)
{
    platform::Hud::Options options;
    options.mode = platform::Hud::Mode::Text;
    options.labelText = text;
    options.labelLines = BLToast::kToastLines;
    options.contentColor = Qt::white;
    options.bezelColor = QColor(0, 0, 0, 178); // black at 0.7
    return options;
}

platform::Hud::Options progressOptions(const QString& text)
{
    platform::Hud::Options options;
    options.mode = platform::Hud::Mode::Indeterminate;
    options.labelText = text;
    options.contentColor = Qt::white;
    options.bezelColor = QColor(0, 0, 0, 178);
    return options;
}

} // namespace

QObject* BLToast::defaultSuperView()
{
    platform::Hud* hud = platform::Hud::shared();
    return hud ? hud->defaultView() : nullptr;
}

void BLToast::showToast(const QString& text)
{
    showToast(text, nullptr);
}

void BLToast::showToast(const QString& text, QObject* view)
{
    // Held weakly across the thread hop: a view gone by then gives way to
    // the key window.
    QPointer<QObject> captured(view);
    platform::dispatch::onMain([text, captured] {
        platform::Hud* hud = platform::Hud::shared();
        if (!hud) {
            spdlog::info("【提示】{}", text.toStdString());
            return;
        }
        if (g_toast)
            hud->hide(g_toast, false);
        g_toast = hud->show(captured.data(), toastOptions(text), true);
        if (g_toast)
            hud->hide(g_toast, true, kToastDuration);
    });
}

void BLToast::showProgress(const QString& text)
{
    showProgress(text, nullptr);
}

void BLToast::showProgress(const QString& text, QObject* view)
{
    // Held weakly across the thread hop: a view gone by then gives way to
    // the key window.
    QPointer<QObject> captured(view);
    platform::dispatch::onMain([text, captured] {
        platform::Hud* hud = platform::Hud::shared();
        if (!hud)
            return;
        if (!g_progress)
            g_progress = hud->show(captured.data(), progressOptions(text), true);
        if (g_progress)
            hud->setLabelText(g_progress, text);
    });
}

void BLToast::hideProgress()
{
    hideProgressInView(nullptr);
}

void BLToast::hideProgressInView(QObject*)
{
    // Whatever view the caller names, the one shared indicator goes: an
    // answer that arrives after its page is gone must not leave the spinner
    // behind, nor take a toast away instead.
    platform::dispatch::onMain([] {
        platform::Hud* hud = platform::Hud::shared();
        if (hud && g_progress)
            hud->hide(g_progress, true);
        g_progress = nullptr;
    });
}
