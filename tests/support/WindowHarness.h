#pragma once
// A phone window for tests of views: a logical screen of a given size, a
// ManualTime that drives every animation and timer, and the few things a
// test does with a finger and its eyes.
//
//     bltest::WindowHarness h("320x480@2");
//     auto* button = new platform::Button;
//     platform::addSubview(h.contentView(), button);
//     h.tap(button);                       // a touch at its centre
//     h.type("phoneField", "13800000000"); // key by key, through the hooks
//     h.grab("login-320");                 // <build>/screengrabs/login-320.png
//
// Screens are shown through ScreenHarness, which adds a navigation stack.
// Main thread only.
#include "platform/ManualTime.h"
#include "platform/ui/Control.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include "support/ScreenGrab.h"

#include <QTest>
#include <gtest/gtest.h>

#include <chrono>

namespace bltest {

class WindowHarness {
public:
    // The logical screen as BL_SCREEN writes it ("320x480@2").
    explicit WindowHarness(const QString& screen = QStringLiteral("375x667@2"))
        : m_screen(screen)
    {
        m_window.makeKeyAndVisible();
    }
    virtual ~WindowHarness() = default;
    WindowHarness(const WindowHarness&) = delete;
    WindowHarness& operator=(const WindowHarness&) = delete;

    platform::ManualTime time;

    platform::Window& window() { return m_window; }
    QWidget* contentView() const { return m_window.contentView(); }

    // Lets the time run on (animations end, delayed work runs) and lays
    // the window out.
    void settle(std::chrono::milliseconds by = std::chrono::seconds(1))
    {
        time.advance(by);
        processEvents();
        platform::layoutIfNeeded(&m_window);
    }

    // The index-th widget of the window with the object name, those on
    // screen first; null when there is none.
    template <class T = QWidget>
    T* child(const QString& objectName, int index = 0)
    {
        QList<T*> found;
        QList<T*> hidden;
        for (T* widget : m_window.findChildren<T*>(objectName))
            (widget->isVisibleTo(&m_window) ? found : hidden) << widget;
        found << hidden;
        return index < found.size() ? found[index] : nullptr;
    }

    // A touch at the view's centre, delivered to whatever the finger lands
    // on there. Fails the test when the view is not on screen or something
    // else covers its centre.
    void tap(QWidget* view)
    {
        QWidget* hit = viewUnderCentre(view);
        if (!hit)
            return;
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&m_window, centreOf(view)).toPoint());
    }
    // A tap at a point of the window, on whatever is there.
    void tapAt(const QPointF& windowPoint)
    {
        QWidget* hit = platform::hitTest(&m_window, windowPoint);
        if (!hit) {
            ADD_FAILURE() << "nothing at " << windowPoint.x() << "," << windowPoint.y();
            return;
        }
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&m_window, windowPoint).toPoint());
    }
    void tap(const QString& objectName)
    {
        if (QWidget* view = found(objectName))
            tap(view);
    }

    // Replaces the field's text as the user would: focus, clear, then one
    // character after another, each asked of the field's delegate.
    void type(QWidget* field, const QString& text)
    {
        if (auto* line = qobject_cast<platform::TextField*>(field))
            typeInto(line, text);
        else if (auto* view = qobject_cast<platform::TextView*>(field))
            typeInto(view, text);
        else
            ADD_FAILURE() << "not a text field or text view: " << describe(field);
    }
    void type(const QString& objectName, const QString& text)
    {
        if (QWidget* field = found(objectName))
            type(field, text);
    }

    // A PNG of the window under <build>/screengrabs/; its path.
    QString grab(const QString& name) { return grabToPng(&m_window, name); }

private:
    template <class Input>
    void typeInto(Input* input, const QString& text)
    {
        input->becomeFirstResponder();
        input->selectAll();
        if (!input->text().isEmpty())
            input->deleteBackward();
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            input->insertText(text.mid(i, length));
            i += length;
        }
    }

    QWidget* found(const QString& objectName)
    {
        QWidget* widget = child(objectName);
        if (!widget)
            ADD_FAILURE() << "no widget named " << objectName.toStdString();
        return widget;
    }

    QPointF centreOf(QWidget* view) const { return view->mapTo(&m_window, QPointF(view->rect().center())); }

    QWidget* viewUnderCentre(QWidget* view)
    {
        if (!view || !view->isVisibleTo(&m_window)) {
            ADD_FAILURE() << "not on screen: " << describe(view);
            return nullptr;
        }
        QWidget* hit = platform::hitTest(&m_window, centreOf(view));
        if (hit != view && !view->isAncestorOf(hit)) {
            ADD_FAILURE() << describe(view) << " is covered by " << describe(hit);
            return nullptr;
        }
        return hit;
    }

    static std::string describe(const QWidget* widget)
    {
        if (!widget)
            return "nothing";
        return (QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName())
            .toStdString();
    }

    ScopedScreen m_screen;
    platform::Window m_window;
};

} // namespace bltest
