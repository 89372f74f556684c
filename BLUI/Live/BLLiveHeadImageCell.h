#pragma once
// A cell of one avatar, a circle as wide as the cell: the online-user strip
// fills its headImage. The image is pinned to the cell's content and
// clipped round with the radius of half the width the cell was created
// with, so the cell is made at its final size.
//
//     auto* cell = new BLLiveHeadImageCell(QRectF(0, 0, 30, 30), QStringLiteral("cell"));
//     platform::setImageWithURL(cell->headImage(), url, platform::Image::named("pic_default"));
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"

#include <QPointer>

class BLLiveHeadImageCell : public platform::CollectionViewCell {
    Q_OBJECT
public:
    explicit BLLiveHeadImageCell(const QRectF& frame, const QString& reuseIdentifier = QString(),
                                 QWidget* parent = nullptr);

    platform::ImageView* headImage() const { return m_headImage; }

private:
    QPointer<platform::ImageView> m_headImage;
};
