#pragma once
// The standard empty-list view: a 60-point picture above a grey one-line
// text ("暂无关注" until the screen sets its own), both in a container
// centred 64 points above the view's centre. Screens supply it as their
// table's empty-state view and set the picture and the text.
#include "platform/ui/View.h"

#include <QPointer>

namespace platform {
class ImageView;
class Label;
} // namespace platform

class BLTableEmptyView : public platform::View {
    Q_OBJECT
public:
    static constexpr const char* kDefaultText = "暂无关注";
    static constexpr double kImageSize = 60;
    static constexpr double kCentreRise = 64;

    BLTableEmptyView();
    ~BLTableEmptyView() override;

    platform::ImageView* imageView() const { return m_imageView; }
    platform::Label* label() const { return m_label; }
    platform::View* containerView() const { return m_container; }

private:
    QPointer<platform::View> m_container;
    QPointer<platform::ImageView> m_imageView;
    QPointer<platform::Label> m_label;
};
