#pragma once
// One slot of the gift panel's grid, 50 x 80: the gift's picture with the
// selection mark in its top-right corner, the name under it and the price
// under the name. An empty slot shows nothing.
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <QPointer>

class BLGoods;

class BLGiftCell : public platform::CollectionViewCell {
    Q_OBJECT
public:
    static constexpr const char* kReuseIdentifier = "cell";
    static constexpr const char* kPlaceholderImage = "icon_gift_n";
    static constexpr const char* kSelectedImage = "icon_choosegift_n";
    static constexpr const char* kPriceFormat = "%@金币";
    static constexpr double kWidth = 50;
    static constexpr double kHeight = 80;

    explicit BLGiftCell(const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier));

    void showGift(const BLGoods& gift, bool selected);
    void showEmpty();
    void setMarked(bool marked);

    platform::ImageView* giftImage() const { return m_giftImage; }
    platform::ImageView* selectedView() const { return m_selectedView; }
    platform::Label* nameLabel() const { return m_nameLabel; }
    platform::Label* priceLabel() const { return m_priceLabel; }

private:
    QPointer<platform::ImageView> m_giftImage;
    QPointer<platform::ImageView> m_selectedView;
    QPointer<platform::Label> m_nameLabel;
    QPointer<platform::Label> m_priceLabel;
};
