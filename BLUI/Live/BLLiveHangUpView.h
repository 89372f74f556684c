#pragma once
// A white confirmation box ("确认" and "取消") with a picture and a question,
// over the whole screen dimmed black:
//
//     auto* dialog = new BLLiveHangUpView(QStringLiteral("pic_hang_up"), question);
//     dialog->showInView(window->contentView(), [] { /* confirmed */ });
//
// The dialog stays until one of its buttons is pressed and then removes
// itself; a tap beside the box does nothing. "确认" runs the callback once
// at most, however quickly it is pressed again. Main thread only.
#include "platform/ui/View.h"

#include <QString>

#include <functional>

class BLLiveHangUpView : public platform::View {
    Q_OBJECT
public:
    static constexpr QSizeF kBoxSize{260, 198};
    static constexpr QSizeF kImageSize{70, 46};
    static constexpr QSizeF kTextSize{188, 45};
    static constexpr QSizeF kButtonSize{130, 44};
    static constexpr double kImageTop = 18;
    static constexpr double kTextGap = 14;
    static constexpr double kDimAlpha = 0.6;

    BLLiveHangUpView(const QString& imageName, const QString& alertTitle, QWidget* parent = nullptr);

    const QString& imageName() const { return m_imageName; }
    void setImageName(const QString& name) { m_imageName = name; }
    const QString& alertText() const { return m_alertText; }
    void setAlertText(const QString& text) { m_alertText = text; }

    // Covers the screen inside the view and builds the box; "确认" runs the
    // block (when there is one) and removes the dialog.
    void showInView(QWidget* view, std::function<void()> okBlock);

private:
    void buildBox();
    void buttonAction();
    void cancelAction();

    QString m_imageName;
    QString m_alertText;
    std::function<void()> m_block;
};
