#pragma once
// A translucent dark pill with one line of white text (the room's start
// time), or of text styled run by run. Its corner radius is half its height
// at every size.
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/AttributedString.h"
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

    // Each replaces what the pill showed.
    void setText(const QString& text);
    // Shown in its own fonts and colours, in the same place as a plain text.
    void setAttributeString(const platform::AttributedString& text);
    // The text shown, plain or styled.
    QString text() const;
    platform::Label* textLabel() const { return m_textLabel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<platform::Label> m_textLabel;
    // Made by the first styled text.
    QPointer<platform::AttributedLabel> m_attributedLabel;
};
