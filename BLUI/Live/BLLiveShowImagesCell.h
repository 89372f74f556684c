#pragma once
// One page of the host's picture viewer: a screen-sized picture view that
// fits the picture to the screen.
#include "platform/ui/CollectionView.h"

#include <QPointer>

#include "BLUI/Live/BLLiveShowPictureView.h"

class BLLiveShowImagesCell : public platform::CollectionViewCell {
    Q_OBJECT
public:
    static constexpr const char* kReuseIdentifier = "cell";

    explicit BLLiveShowImagesCell(const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier),
                                  QWidget* parent = nullptr);

    void setImageWithUrl(const QString& url);
    BLLiveShowPictureView* imageView() const { return m_imageView; }

private:
    QPointer<BLLiveShowPictureView> m_imageView;
};
