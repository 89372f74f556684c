#pragma once
// A translucent dark pill with one line of white text (the room's start
// time). Its corner radius is half its height at every size.
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/View.h"

#include <QPointer>

class BLLiveLabel : public platform::View {
    Q_OBJECT
public:
    explicit BLLiveLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    platform::Label* textLabel() const { return m_textLabel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<platform::Label> m_textLabel;
};
