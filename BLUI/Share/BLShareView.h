#pragma once
// The bottom share sheet: over a dimming backdrop, a frosted panel 216
// points high with the title "分享到以下平台", a row of four targets
// (Weibo, WeChat chat, WeChat timeline, QQ; tags 0 to 3, each 55 x 78 with
// equal gaps before, between and after them) and a cancel button.
//
//     BLShareView* sheet = BLShareView::shareView();
//     sheet->setClickEvent([](int tag) { ... });
//     sheet->showInView(screen->view());
//
// Showing slides the panel up over 0.3 s while the backdrop darkens to 0.3.
// A tap on a target calls the click event with its tag, then hides the
// sheet 0.3 s later whatever the share does; the sheet takes one tap only.
// A tap on the backdrop or on "取消" hides it. Hidden, the sheet removes
// itself; the view it was shown in owns it until then.
#include "platform/ui/View.h"

#include <QPointer>

#include <functional>

namespace platform {
class Button;
class Control;
} // namespace platform

class BLShareView : public platform::View {
    Q_OBJECT
public:
    using ClickEvent = std::function<void(int tag)>;

    struct Target {
        const char* title;
        const char* normalImage;
        const char* highlightedImage;
    };
    // In tag order.
    static const Target kTargets[4];

    static constexpr double kPanelHeight = 216;
    static constexpr double kButtonWidth = 55;
    static constexpr double kButtonHeight = 78;
    static constexpr double kAnimationDuration = 0.3;
    static constexpr double kBackdropAlpha = 0.3;
    static constexpr int kDismissDelayMs = 300;

    BLShareView();
    static BLShareView* shareView();

    void setClickEvent(ClickEvent block) { m_block = std::move(block); }
    ClickEvent block() const { return m_block; }

    // Over the key window.
    void show();
    void showInView(QWidget* view);
    void dismiss(QObject* sender = nullptr);
    void itemButtonDidClick(platform::Button* button);

    platform::View* darkView() const { return m_darkView; }
    platform::View* bottomView() const { return m_bottomView; }
    // The target buttons, in tag order (empty before the sheet is shown).
    QList<platform::Button*> itemButtons() const;

    // The x of target i of n on a screen of the width.
    static double buttonX(int index, int count, double width);

private:
    void setupViews();
    void setupTitle(double width);
    void setupButtonRow(double width);
    void setupCancelButton(double width);

    ClickEvent m_block;
    QPointer<platform::View> m_darkView;
    QPointer<platform::View> m_bottomView;
    QList<QPointer<platform::Button>> m_itemButtons;
    bool m_tapped = false;
    bool m_leaving = false;
};
