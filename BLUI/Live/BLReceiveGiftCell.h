#pragma once
// One row of the received-gift strip: a dark rounded bar 40 high on the
// row's bottom edge with the sender's avatar, the sender's name in yellow
// and "送了一个" with the gift's name, and the gift's picture standing out
// above the bar at the right end.
//
// The banner of the strip (BLShowReceiveGiftView) shows the same parts in
// larger type; both build and fill them through buildParts() and
// fillParts().
#include "BLBusiness/Models/BLGoods.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

#include <QPointer>

#include <optional>

class BLReceiveGiftCell : public platform::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* kReuseIdentifier = "giftCell";
    static constexpr const char* kSentFormat = "%@%@";
    static constexpr const char* kSent = "送了一个";
    static constexpr const char* kAvatarPlaceholder = "pic_default";
    static constexpr double kFontSize = 12;
    static constexpr double kBarHeight = 40;

    // The views of a gift line, in a container: the band (bar) with the
    // avatar and both labels, and the picture beside it.
    struct Parts {
        QPointer<platform::ImageView> headImage;
        QPointer<platform::Label> nameLabel;
        QPointer<platform::Label> contentLabel;
        QPointer<platform::ImageView> giftImage;
    };
    static Parts buildParts(QWidget* container, double fontSize);
    static void fillParts(const Parts& parts, const BLGoods& gift);
    // "送了一个" and the gift's name with nothing between them.
    static QString contentText(const BLGoods& gift);

    explicit BLReceiveGiftCell(const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier));

    const std::optional<BLGoods>& gift() const { return m_gift; }
    void setGift(const BLGoods& gift);

    platform::ImageView* headImage() const { return m_parts.headImage; }
    platform::Label* nameLabel() const { return m_parts.nameLabel; }
    platform::Label* contentLabel() const { return m_parts.contentLabel; }
    platform::ImageView* giftImage() const { return m_parts.giftImage; }

private:
    void setupSubViews();

    std::optional<BLGoods> m_gift;
    Parts m_parts;
};
