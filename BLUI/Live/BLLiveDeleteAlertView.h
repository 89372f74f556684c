#pragma once
// A white confirmation panel ("确认" and "取消") over a dark screen. Kept
// for the room's family of dialogs; the rooms confirm with BLLiveAlertView.
#include "platform/ui/View.h"

#include <QString>

#include <functional>

class BLLiveDeleteAlertView : public platform::View {
    Q_OBJECT
public:
    explicit BLLiveDeleteAlertView(const QString& alertTitle, QWidget* parent = nullptr);

    QString imageName() const { return m_imageName; }
    void setImageName(const QString& name) { m_imageName = name; }
    QString alertText() const { return m_alertText; }

    // Covers the view; "确认" runs the block (when given) and removes the
    // alert, "取消" only removes it.
    void showInView(QWidget* view, std::function<void()> okBlock);

private:
    QString m_imageName;
    QString m_alertText;
    std::function<void()> m_block;
};
