#pragma once
// One picture of the host's picture board: the picture fills the cell,
// cropped to its square, on the board's grey while it loads.
#include "platform/ui/CollectionView.h"

#include <QPointer>
#include <QString>

namespace platform {
class ImageView;
}

class BLLivePictureCell : public platform::CollectionViewCell {
    Q_OBJECT
public:
    explicit BLLivePictureCell(const QString& reuseIdentifier = reuseIdentity(), QWidget* parent = nullptr);

    static QString reuseIdentity() { return QStringLiteral("BLLivePictureCell"); }

    platform::ImageView* imageView() const { return m_imageView; }
    // Loads the picture decoded no larger than a cell of that side needs
    // (it is cropped to the square, so it covers it).
    void setImageWithUrl(const QString& url, double side);

private:
    QPointer<platform::ImageView> m_imageView;
};
