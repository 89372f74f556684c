#pragma once
// The room's own confirmation dialog over a dimmed screen: a picture panel
// with an icon, a message of at most two lines and a row of equally wide
// buttons. It decides nothing: every tap runs the handler with the alert
// and the button's index, and the caller removes the alert.
//
//     auto* alert = new BLLiveAlertView("icon_bro_popup_end", "确定结束直播吗？", {"取消", "确定"},
//                                       [](BLLiveAlertView* alert, int index) { ... });
//     platform::addSubview(view(), alert);
//     platform::Constraints::make(alert).edges();
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/View.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

class BLLiveAlertView : public platform::View {
    Q_OBJECT
public:
    using ActionHandler = std::function<void(BLLiveAlertView* alert, int index)>;

    static constexpr double kSideMargin = 24;
    static constexpr double kButtonHeight = 44;
    static constexpr double kButtonGap = 0.25;
    static constexpr double kLineWidth = 0.5;

    BLLiveAlertView(const QString& imageName, const QString& message, const QStringList& buttonTitleArray,
                    ActionHandler actionHandler, QWidget* parent = nullptr);
    ~BLLiveAlertView() override;

    platform::ImageView* panel() const { return m_panel; }
    platform::ImageView* iconView() const { return m_icon; }
    platform::Label* messageLabel() const { return m_message; }
    QList<platform::Button*> buttons() const;
    QList<QWidget*> dividers() const;

    // The panel's frame for the alert's width: the picture's shape, at the
    // picture's width when that fits inside the margins.
    QRectF panelFrameForSize(const QSizeF& size) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutButtons();

    QPointer<platform::ImageView> m_panel;
    QPointer<platform::ImageView> m_icon;
    QPointer<platform::Label> m_message;
    QPointer<QWidget> m_separator;
    QList<QPointer<platform::Button>> m_buttons;
    QList<QPointer<QWidget>> m_dividers;
};
