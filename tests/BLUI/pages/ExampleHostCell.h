#pragma once
// The model screen's cell: a host's nickname over one line of their
// introduction. Built once per new cell in initializeOnCellLoaded; a
// reused cell is only refilled.
#include "BLBusiness/Models/BLUser.h"
#include "BLUI/Common/BLBaseTableViewCell.h"

#include <QPointer>

namespace platform {
class Label;
}

class ExampleHostCell : public BLBaseTableViewCell {
    Q_OBJECT
public:
    static constexpr double kHeight = 60;

    using BLBaseTableViewCell::BLBaseTableViewCell;
    static double heightOfDefault() { return kHeight; }

    void initializeOnCellLoaded() override;
    void setUser(const BLUser& user);

    platform::Label* nameLabel() const { return m_nameLabel; }
    platform::Label* introductionLabel() const { return m_introductionLabel; }

private:
    QPointer<platform::Label> m_nameLabel;
    QPointer<platform::Label> m_introductionLabel;
};
