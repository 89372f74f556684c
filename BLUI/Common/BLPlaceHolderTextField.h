#pragma once
// The placeholder line that BLTextView lays over its text view: a text
// field that only shows its placeholder, in placeholderTextColor (a grey
// until one is set), with its text inset 5 points left and right.
#include "platform/ui/TextField.h"

#include <QColor>

class BLPlaceHolderTextField : public platform::TextField {
    Q_OBJECT
public:
    static constexpr double kTextInset = 5;

    explicit BLPlaceHolderTextField(QWidget* parent = nullptr);

    QColor placeholderTextColor() const;
    void setPlaceholderTextColor(const QColor& color);

private:
    QColor m_placeholderTextColor;
};
