#pragma once
// Label factories: a new label (of the given label class) with text, system
// font size and text colour. Labels show plain text only.
#include "BLCore/UIFont+BL.h"
#include "platform/ui/Label.h"

#include <QColor>
#include <QString>

namespace BLLabel {

template <class LabelClass = platform::Label>
LabelClass* labelWithText(const QString& text, double fontSize, const QColor& textColor)
{
    auto* label = new LabelClass;
    label->setText(text);
    label->setFont(BLFont::fontOfSize(fontSize));
    label->setTextColor(textColor);
    return label;
}

template <class LabelClass = platform::Label>
LabelClass* labelWithFontSize(double fontSize, const QColor& textColor)
{
    return labelWithText<LabelClass>(QString(), fontSize, textColor);
}

// Black text.
template <class LabelClass = platform::Label>
LabelClass* labelWithText(const QString& text, double fontSize)
{
    return labelWithText<LabelClass>(text, fontSize, Qt::black);
}

// Black text of 16 points.
template <class LabelClass = platform::Label>
LabelClass* labelWithText(const QString& text)
{
    return labelWithText<LabelClass>(text, 16);
}

template <class LabelClass = platform::Label>
LabelClass* labelWithFontSize(double fontSize)
{
    return labelWithText<LabelClass>(QString(), fontSize);
}

} // namespace BLLabel
