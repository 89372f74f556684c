#pragma once
// The live's introduction as a sheet that rises over the dimmed room and
// shows the text read-only, with one button: "修改" on the host's sheet
// (type 0), "关闭" on every other type.
//
//     auto* sheet = new BLLiveIntroduceView(isAnchor ? 0 : 1);
//     sheet->setLiveRoomIntroduction(room.introduce());   // before showing
//     sheet->setEventBlock([](BLLiveIntroduceView*, int type) { ... });
//     sheet->showInView(view());
//
// Showing builds the views and slides the sheet (0.7 of the height) up in
// 0.3 s while the mask darkens to 0.3. The button dismisses the sheet and
// then reports it with its type; a touch outside the sheet only dismisses.
// Dismissed, the sheet removes itself: the view it was shown in owns it
// until then, and its creator keeps no reference.
#include "platform/ui/View.h"

#include <QPointer>

#include <functional>

namespace platform {
class Button;
class TextView;
} // namespace platform

class BLLiveIntroduceView : public platform::View {
    Q_OBJECT
public:
    using EventBlock = std::function<void(BLLiveIntroduceView* view, long type)>;

    static constexpr double kSheetHeightRatio = 0.7;
    static constexpr double kMaskAlpha = 0.3;
    static constexpr double kAnimationDuration = 0.3;
    static constexpr double kButtonHeight = 44;

    explicit BLLiveIntroduceView(long type, QWidget* parent = nullptr);
    ~BLLiveIntroduceView() override;

    long viewType() const { return m_viewType; }
    QString liveRoomIntroduction() const { return m_liveRoomIntroduction; }
    // Read when the sheet is shown.
    void setLiveRoomIntroduction(const QString& text) { m_liveRoomIntroduction = text; }
    void setEventBlock(EventBlock block) { m_block = std::move(block); }

    // Over the key window.
    void show();
    void showInView(QWidget* view);
    void dismiss();
    void closeButtonClicked();

    platform::View* contentView() const { return m_contentView; }
    platform::View* maskView() const { return m_maskView; }
    platform::TextView* textView() const { return m_textView; }
    platform::Button* closeButton() const { return m_button; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setupSubViews(const QSizeF& screen);
    void setupButton(double width, double sheetHeight);

    QPointer<platform::View> m_contentView;
    QString m_liveRoomIntroduction;
    QPointer<platform::View> m_maskView;
    long m_viewType = 0;
    EventBlock m_block;

    QPointer<platform::TextView> m_textView;
    QPointer<platform::Button> m_button;
    bool m_leaving = false;
};
