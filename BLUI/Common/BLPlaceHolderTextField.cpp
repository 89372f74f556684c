/*
 * Wraps a platform text field used only for its placeholder. The placeholder colour falls back to
 * BLColors::kLine until a valid colour is set, and each change is pushed to the field straight
 * away.
 */
#include "BLUI/Common/BLPlaceHolderTextField.h"

#include "BLUI/Common/BLColors.h"

BLPlaceHolderTextField::BLPlaceHolderTextField(QWidget* parent)
    : platform::TextField(parent)
{
    // The inset of 5 is cast to int, so it applies as whole units on both sides.
    setTextMargins(int(kTextInset), 0, int(kTextInset), 0);
    setPlaceholderColor(placeholderTextColor());
}

QColor BLPlaceHolderTextField::placeholderTextColor() const
{
    // Setting an invalid QColor brings back the kLine default.
    return m_placeholderTextColor.isValid() ? m_placeholderTextColor : BLColors::kLine;
}

void BLPlaceHolderTextField::setPlaceholderTextColor(const QColor& color)
{
    m_placeholderTextColor = color;
    setPlaceholderColor(placeholderTextColor());
}
