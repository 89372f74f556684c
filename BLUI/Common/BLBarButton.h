#pragma once
// A button of the custom tab bar: a platform button on a fully transparent
// background.
#include "platform/ui/Button.h"

class BLBarButton : public platform::Button {
    Q_OBJECT
public:
    explicit BLBarButton(QWidget* parent = nullptr);
};
