#pragma once
// A cell of one avatar: the online-user strip and the received-gift strip
// size its headImage to the cell and fill it.
//
//     auto* cell = new BLLiveHeadImageCell(QStringLiteral("cell"));
//     platform::setFrame(cell->headImage(), QRectF(QPointF(), cell->size()));
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"

#include <QPointer>

class BLLiveHeadImageCell : public platform::CollectionViewCell {
    Q_OBJECT
public:
    explicit BLLiveHeadImageCell(const QString& reuseIdentifier = QString(), QWidget* parent = nullptr);

    platform::ImageView* headImage() const { return m_headImage; }

private:
    QPointer<platform::ImageView> m_headImage;
};
