#pragma once
// Short messages (toasts) and the one shared busy indicator, shown through
// the platform's HUD service. Callable from any thread: the showing moves
// to the main thread (at once when already there), with the text and view
// as they were at the call. Views are the widgets of the view layer, passed
// as QObjects; none means the key window.
#include <QObject>
#include <QString>

#include <chrono>

class BLToast {
public:
    static constexpr std::chrono::milliseconds kToastDuration{1500};
    static constexpr int kToastLines = 2;

    static QObject* defaultSuperView();

    // A text toast of at most two lines, hidden after 1.5 s; a toast still
    // showing goes at once.
    static void showToast(const QString& text);
    static void showToast(const QString& text, QObject* view);

    // The shared indicator with the text (none for a null or empty text):
    // created over the view when none is shown, else only its text changes.
    static void showProgress(const QString& text);
    static void showProgress(const QString& text, QObject* view);

    // Hides the shared indicator, animated, and forgets it, wherever it
    // shows; toasts are left alone.
    static void hideProgress();
    static void hideProgressInView(QObject* view);
};
