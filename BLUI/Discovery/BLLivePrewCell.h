#pragma once
// A row of the upcoming-lives list (96 points): the host's round avatar,
// the live's title, the host's name and the time until the start, an arrow
// at the right, and a separator that the last row leaves out.
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "BLUI/Common/BLBaseTableViewCell.h"

#include <QPointer>


class BLDiscoveryRowNode;

class BLLivePrewCell : public BLBaseTableViewCell {
    Q_OBJECT
public:
    static constexpr double kHeight = 96;

    using BLBaseTableViewCell::BLBaseTableViewCell;
    static double heightOfDefault() { return kHeight; }

    void initializeOnCellLoaded() override;
    void setRowNode(const BLDiscoveryRowNode& rowNode);
    bool isLastCell() const { return m_isLastCell; }
    // Hides the separator for the last row.
    void setIsLastCell(bool isLastCell);

    platform::ImageView* headImageView() const { return m_headImageView; }
    platform::Label* titleLabel() const { return m_titleLabel; }
    platform::Label* nameLabel() const { return m_nameLabel; }
    platform::Label* timeLabel() const { return m_timeLabel; }
    platform::View* cellSeparatorView() const { return m_cellSeparatorView; }

private:
    bool m_isLastCell = false;
    QPointer<platform::ImageView> m_headImageView;
    QPointer<platform::Label> m_titleLabel;
    QPointer<platform::Label> m_nameLabel;
    QPointer<platform::Label> m_timeLabel;
    QPointer<platform::View> m_cellSeparatorView;
};
