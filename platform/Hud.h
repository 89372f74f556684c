#pragma once
// The progress HUD service: short texts and the busy indicator shown over a
// view. Code below the view layer (BLToast in BLCore, managers) reaches the
// HUD only through this interface; the view layer (platform/ui) registers
// the implementation at start-up, tests may register their own.
//
// Views and HUDs are passed as QObject pointers so that this interface needs
// no widgets; the implementation knows what they are. Main thread only.
#include <QColor>
#include <QObject>
#include <QString>

#include <chrono>

namespace platform {

class Hud {
public:
    enum class Mode {
        Indeterminate, // a turning spinner above the label
        Text,          // the label only
    };

    struct Options {
        Mode mode = Mode::Indeterminate;
        QString labelText;   // null or empty: no label
        int labelLines = 0;  // 0: as many as the text needs
        QColor contentColor = Qt::white;
        QColor bezelColor = QColor(0, 0, 0, 178);
    };

    virtual ~Hud() = default;

    // The view HUDs go over when none is named: the key window.
    virtual QObject* defaultView() = 0;
    // Adds a new HUD over the view (the default view when null) and
    // returns it; null when there is nowhere to show it.
    virtual QObject* show(QObject* view, const Options& options, bool animated) = 0;
    virtual void setLabelText(QObject* hud, const QString& text) = 0;
    // Hides the HUD after the delay and removes it from its view. Hiding a
    // HUD that is already going does nothing.
    virtual void hide(QObject* hud, bool animated,
                      std::chrono::milliseconds afterDelay = std::chrono::milliseconds(0)) = 0;
    // The HUD added last to the view (the default view when null) that is
    // still in it, or null.
    virtual QObject* hudForView(QObject* view) = 0;

    // The registered service, or null before one is registered.
    static Hud* shared();
    static void setShared(Hud* hud);
};

} // namespace platform
