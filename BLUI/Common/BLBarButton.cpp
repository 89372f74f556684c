/*
 * Makes a platform button with a transparent background.
 */
#include "BLUI/Common/BLBarButton.h"

BLBarButton::BLBarButton(QWidget* parent)
    : platform::Button(parent)
{
    setBackgroundColor(Qt::transparent);
}
