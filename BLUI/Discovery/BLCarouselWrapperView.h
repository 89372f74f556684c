#pragma once
// One banner page of the carousel: an image view that fills it, on the
// screens' background, which shows only through a see-through banner.
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <QPointer>


class BLCarouselWrapperView : public platform::View {
    Q_OBJECT
public:
    BLCarouselWrapperView();

    platform::ImageView* imageView() const { return m_imageView; }

private:
    void setupViews();

    QPointer<platform::ImageView> m_imageView;
};
