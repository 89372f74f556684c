#pragma once
// A row of the resident-host list (84 points as the list builds it): the
// host's round avatar, nickname, introduction ("暂无简介" without one), live
// and fan counts, the follow button (none on one's own row) and a
// separator from the text's left edge. It keeps no row; the list attaches
// the follow button's action for the row it shows.
#include "BLUI/Common/BLBaseTableViewCell.h"
#include "BLUI/Common/BLFollowButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <QPointer>

class BLFriendRowNode;

class BLAnthorCell : public BLBaseTableViewCell {
    Q_OBJECT
public:
    static constexpr double kHeight = 96.0;
    static constexpr const char* kCountsFormat = "直播 %@  粉丝 %@";

    using BLBaseTableViewCell::BLBaseTableViewCell;
    static double heightOfDefault() { return kHeight; }

    void initializeOnCellLoaded() override;
    void setRowNode(const BLFriendRowNode& rowNode);
    void setupFollowButton(bool followed);
    bool isLastCell() const { return m_isLastCell; }
    void setIsLastCell(bool isLastCell);

    BLFollowButton* followButton() const { return m_followButton; }
    platform::ImageView* headImageView() const { return m_headImageView; }
    platform::Label* nameLabel() const { return m_nameLabel; }
    platform::Label* descLabel() const { return m_descLabel; }
    platform::Label* liveAndFansCountLabel() const { return m_liveAndFansCountLabel; }
    platform::View* cellSeparatorView() const { return m_cellSeparatorView; }

private:
    QPointer<BLFollowButton> m_followButton;
    bool m_isLastCell = false;
    QPointer<platform::ImageView> m_headImageView;
    QPointer<platform::Label> m_nameLabel;
    QPointer<platform::Label> m_descLabel;
    QPointer<platform::Label> m_liveAndFansCountLabel;
    QPointer<platform::View> m_cellSeparatorView;
};
