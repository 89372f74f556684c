#pragma once
// A grid cell for choosing a user for the microphone: a round avatar as
// wide as the cell, a selection mark over it (hidden) and the name 6 points
// below. Its user fills, shows and hides the three views.
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <QPointer>

class BLLiveConnectMicCell : public platform::CollectionViewCell {
    Q_OBJECT
public:
    static constexpr double kNameGap = 6;
    static constexpr double kNameFontSize = 12;

    // The avatar's side is the cell's width at creation.
    explicit BLLiveConnectMicCell(const QRectF& frame, const QString& reuseIdentifier = QString(),
                                  QWidget* parent = nullptr);

    platform::ImageView* selectedImage() const { return m_selectedImage; }
    platform::ImageView* headImage() const { return m_headImage; }
    platform::Label* textLabel() const { return m_textLabel; }

private:
    QPointer<platform::ImageView> m_selectedImage;
    QPointer<platform::ImageView> m_headImage;
    QPointer<platform::Label> m_textLabel;
};
