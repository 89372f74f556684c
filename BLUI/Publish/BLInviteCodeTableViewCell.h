#pragma once
// A row of the own invite-code list: the code at the left and its state
// button ("发送" or "已使用") at the right.
#include "BLUI/Common/BLBaseTableViewCell.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <QPointer>

class BLInviteCodeRowNode;

class BLInviteCodeTableViewCell : public BLBaseTableViewCell {
    Q_OBJECT
public:
    using BLBaseTableViewCell::BLBaseTableViewCell;

    void initializeOnCellLoaded() override;
    void setupCell(const BLInviteCodeRowNode& node);

    platform::Label* inviteCodeLabel() const { return m_inviteCodeLabel; }
    platform::Button* stateButton() const { return m_stateButton; }

private:
    QPointer<platform::Label> m_inviteCodeLabel;
    QPointer<platform::Button> m_stateButton;
};
