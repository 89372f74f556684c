#pragma once
// A row of the follow and fan lists: round avatar, nickname over the
// introduction, and the follow button at the right end. Reused as the rows
// scroll and filled again from each row node it shows; the screen attaches
// the follow button's action of that row.
#include "BLUI/Common/BLBaseTableViewCell.h"
#include "BLUI/Profile/BLFriendRowNode.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include "BLUI/Common/BLFollowButton.h"
#include <QPointer>


class BLFriendTableViewCell : public BLBaseTableViewCell {
    Q_OBJECT
public:
    static constexpr const char* kAvatarPlaceholder = "pic_me_avantar_fans";
    static constexpr double kAvatarSide = 56;
    static constexpr double kTextLeft = 82;

    using BLBaseTableViewCell::BLBaseTableViewCell;
    static double heightOfDefault() { return BLFriendRowNode::kHeight; }

    void initializeOnCellLoaded() override;
    void setupCell(const BLFriendRowNode& node);
    void setupFollowButton(bool followed);
    // The last row of a list draws no line under itself.
    void setSeparatorHidden(bool hidden);

    BLFollowButton* followButton() const { return m_followButton; }
    platform::ImageView* avatarImageView() const { return m_avatarImageView; }
    platform::Label* titleLabel() const { return m_titleLabel; }
    platform::Label* subTitleLabel() const { return m_subTitleLabel; }
    platform::View* separatorView() const { return m_separatorView; }

private:
    QPointer<BLFollowButton> m_followButton;
    QPointer<platform::ImageView> m_avatarImageView;
    QPointer<platform::Label> m_titleLabel;
    QPointer<platform::Label> m_subTitleLabel;
    QPointer<platform::View> m_separatorView;
};
