#pragma once
// The 370-point room card of the feeds: a 300-point cover with the state
// strip along its foot, the state badge (icon and count) at its top left
// and the price badge at its top right; a 60-point white band with the
// title, the start time and the host's name; the host's round avatar,
// ringed in the state colour, across the two; a 10-point gap below.
// Built once per new cell; setRowNodeData refills a reused one.
#include "BLUI/Common/BLDiscoveryLivingImageView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "BLUI/Common/BLBaseTableViewCell.h"

#include <QPointer>

#include <functional>

class BLDiscoveryRowNode;

class BLDiscoveryCell : public BLBaseTableViewCell {
    Q_OBJECT
public:
    static constexpr double kHeight = 370;
    static constexpr double kCoverHeight = 300;
    static constexpr double kInformationHeight = 60;
    static constexpr double kAvatarSide = 56;
    static constexpr const char* kCoverPlaceholder = "homecover";
    static constexpr const char* kAvatarPlaceholder = "pic_default";
    static constexpr const char* kNotStartedIcon = "icon_find_notstart_n";
    static constexpr const char* kPlaybackIcon = "icon_find_playback_n";

    using BLBaseTableViewCell::BLBaseTableViewCell;
    static double heightOfDefault() { return kHeight; }

    void initializeOnCellLoaded() override;
    void setRowNodeData(const BLDiscoveryRowNode& rowNode);
    void headImageViewDidTap();

    platform::ImageView* coverImageView() const { return m_coverImageView; }
    platform::ImageView* headImageView() const { return m_headImageView; }
    // The ring around the avatar, in the state colour.
    platform::View* headRingView() const { return m_headRingView; }
    BLDiscoveryLivingImageView* liveImageView() const { return m_liveImageView; }
    platform::Label* liveCountLabel() const { return m_liveCountLabel; }
    platform::View* imageSeparatorView() const { return m_imageSeparatorView; }
    platform::Label* titleLabel() const { return m_titleLabel; }
    platform::Label* nameLabel() const { return m_nameLabel; }
    platform::Label* priceLabel() const { return m_priceLabel; }
    platform::View* priceWrapperView() const { return m_priceWrapperView; }
    platform::Label* boughtLabel() const { return m_boughtLabel; }
    platform::Label* timeLabel() const { return m_timeLabel; }

private:
    platform::View* buildCoverArea();
    void buildLiveBadge(platform::View* coverArea);
    void buildPriceBadge(platform::View* coverArea);
    platform::View* buildInformationArea(platform::View* coverArea);
    void buildAvatar(platform::View* informationArea);
    void showState(qint64 roomState);
    void fitBadges();
    void fitTitle();

    QPointer<platform::ImageView> m_coverImageView;
    QPointer<platform::ImageView> m_headImageView;
    QPointer<platform::View> m_headRingView;
    QPointer<platform::View> m_liveBadgeView;
    QPointer<BLDiscoveryLivingImageView> m_liveImageView;
    QPointer<platform::Label> m_liveCountLabel;
    QPointer<platform::View> m_imageSeparatorView;
    QPointer<platform::Label> m_titleLabel;
    QPointer<platform::Label> m_nameLabel;
    QPointer<platform::Label> m_priceLabel;
    QPointer<platform::View> m_priceWrapperView;
    QPointer<platform::Label> m_boughtLabel;
    QPointer<platform::Label> m_timeLabel;
    std::function<void()> m_block;
};
