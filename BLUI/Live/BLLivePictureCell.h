#pragma once
// One picture of the host's picture board: the picture fills the cell,
// cropped to its square, on the board's grey while it loads.
#include "platform/ui/CollectionView.h"

#include <QPointer>

namespace platform {
class ImageView;
}

class BLLivePictureCell : public platform::CollectionViewCell {
    Q_OBJECT
public:
    explicit BLLivePictureCell(const QString& reuseIdentifier = reuseIdentity(), QWidget* parent = nullptr);

    static QString reuseIdentity() { return QStringLiteral("BLLivePictureCell"); }

    platform::ImageView* imageView() const { return m_imageView; }

private:
    QPointer<platform::ImageView> m_imageView;
};
