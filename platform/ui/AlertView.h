#pragma once
// The platform's alert: a box in the middle of the key window over a dimmed
// background, with a title, a message and buttons (the cancel button has
// index 0 when there is one, the other buttons follow). A tap on a button
// tells the delegate clicked, then will-dismiss, and did-dismiss once the
// alert has faded out; a shown alert then deletes itself. Main thread only.
#include "platform/WeakDelegate.h"
#include "platform/ui/ChoicePrompt.h"
#include "platform/ui/View.h"

#include <QPointer>
#include <QStringList>

namespace platform {

class AlertView;
class Button;
class Label;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView* alertView, int buttonIndex) {}
    // The system cancelled the alert (nothing here does).
    virtual void alertViewCancel(AlertView* alertView) {}
    virtual void alertViewWillDismissWithButtonIndex(AlertView* alertView, int buttonIndex) {}
    virtual void alertViewDidDismissWithButtonIndex(AlertView* alertView, int buttonIndex) {}
};

class AlertView : public View, public ChoicePrompt {
    Q_OBJECT
public:
    static constexpr double kFadeDuration = 0.2;

    AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
              const QString& cancelButtonTitle, const QStringList& otherButtonTitles = {});
    ~AlertView() override;

    AlertViewDelegate* delegate() const;
    void setDelegate(AlertViewDelegate* delegate);

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    int numberOfButtons() const { return int(m_buttonTitles.size()); }
    int cancelButtonIndex() const { return m_cancelIndex; }
    QString buttonTitleAtIndex(int index) const;
    Button* buttonAtIndex(int index) const;

    // Shows the alert over the key window.
    virtual void show();
    bool isAlertVisible() const { return m_shown && !m_dismissing; }
    // Dismisses as if the button had been tapped, without the clicked call.
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);

    QString promptTitle() const override { return m_title; }
    QString promptMessage() const override { return m_message; }
    QStringList promptButtonTitles() const override { return m_buttonTitles; }
    QWidget* promptButton(int index) const override;
    bool isPromptShown() const override { return isAlertVisible(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void layoutBox();
    void tapped(int index);

    QString m_title;
    QString m_message;
    QStringList m_buttonTitles;
    int m_cancelIndex = -1;
    WeakDelegate<AlertViewDelegate> m_delegate;
    View* m_box = nullptr;
    Label* m_titleLabel = nullptr;
    Label* m_messageLabel = nullptr;
    QList<Button*> m_buttons;
    QList<View*> m_separators;
    bool m_shown = false;
    bool m_dismissing = false;
};

} // namespace platform
