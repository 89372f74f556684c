#pragma once
// One row of the own invite-code list: the code and how its button looks
// and reacts (a code not yet used can be sent, a used one is inert).
#include "BLUI/Common/BLTableRowNode.h"

#include <QColor>
#include <QString>

class BLInviteCodeRowNode : public BLTableRowNode {
public:
    QString inviteCode;
    QColor buttonColor;      // border and normal title
    QColor buttonHightColor; // highlighted background
    QColor textHightColor;   // highlighted title
    QString buttonTitle;
    bool buttonEnable = false;
};
