#pragma once
// A row of a user's lives: the cover with a state pill (icon and count or
// start time) and a price pill (price and bought count, hidden for a free
// live) over it, a line in the state's colour, the title and the start
// time. Made anew for every row and filled once. A long press hands the
// row node to the page's callback, when the page gave one; a live's icon
// animation lives as long as the cell.
#include "BLUI/Common/BLBaseTableViewCell.h"
#include "BLUI/Profile/BLLiveListRowNode.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace platform {
class GestureRecognizer;
} // namespace platform

class BLLiveListTableViewCell : public BLBaseTableViewCell {
    Q_OBJECT
public:
    using LongPressCallback = std::function<void(const BLLiveListRowNodePtr& node)>;

    static constexpr const char* kCoverPlaceholder = "homecover";
    static constexpr double kCoverHeight = 300;

    using BLBaseTableViewCell::BLBaseTableViewCell;
    static double heightOfDefault() { return BLLiveListRowNode::kHeight; }

    void initializeOnCellLoaded() override;
    void setupCell(const BLLiveListRowNodePtr& node, LongPressCallback longPressCallback);
    // The long-press recogniser's action: only its began state counts.
    void longPressCellAction(platform::GestureRecognizer* recognizer);

    platform::ImageView* backgroundImageView() const { return m_backgroundImageView; }
    platform::ImageView* liveStateImageView() const { return m_liveStateImageView; }
    platform::Label* joinedCountLabel() const { return m_joinedCountLabel; }
    platform::View* priceAndPayedBackgroundView() const { return m_priceAndPayedBackgroundView; }
    platform::Label* priceLabel() const { return m_priceLabel; }
    platform::Label* payedCountLabel() const { return m_payedCountLabel; }
    platform::View* liveStateLineView() const { return m_liveStateLineView; }
    platform::Label* titleLabel() const { return m_titleLabel; }
    platform::Label* timeLabel() const { return m_timeLabel; }

private:
    void buildStatePill(QWidget* cover);
    void buildPricePill(QWidget* cover);
    void showState(qint64 state);

    QPointer<platform::ImageView> m_backgroundImageView;
    QPointer<platform::ImageView> m_liveStateImageView;
    QPointer<platform::Label> m_joinedCountLabel;
    QPointer<platform::View> m_priceAndPayedBackgroundView;
    QPointer<platform::Label> m_priceLabel;
    QPointer<platform::Label> m_payedCountLabel;
    QPointer<platform::View> m_liveStateLineView;
    QPointer<platform::Label> m_titleLabel;
    QPointer<platform::Label> m_timeLabel;
    std::weak_ptr<BLLiveListRowNode> m_rowNode;
    LongPressCallback m_longPressCallback;
};
