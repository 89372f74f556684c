#pragma once
// The banner of one received gift, slid in from the left by the strip's
// banner mode: the same parts as a strip row (BLReceiveGiftCell) in
// 16-point type.
#include "BLBusiness/Models/BLGoods.h"
#include "BLUI/Live/BLReceiveGiftCell.h"
#include "platform/ui/View.h"

#include <optional>

class BLShowReceiveGiftView : public platform::View {
    Q_OBJECT
public:
    static constexpr double kFontSize = 16;

    explicit BLShowReceiveGiftView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    const std::optional<BLGoods>& gift() const { return m_gift; }
    void setGift(const BLGoods& gift);

    platform::ImageView* headImage() const { return m_parts.headImage; }
    platform::ImageView* giftImage() const { return m_parts.giftImage; }
    platform::Label* contentLabel() const { return m_parts.contentLabel; }
    platform::Label* nameLabel() const { return m_parts.nameLabel; }

private:
    std::optional<BLGoods> m_gift;
    BLReceiveGiftCell::Parts m_parts;
};
