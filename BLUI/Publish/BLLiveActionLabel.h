#pragma once
// A small tappable row of the publish page: a leading icon, a text and a
// trailing pull-down arrow, 5 points apart and centred vertically. It has
// no width of its own: it is as wide as its parts, so it grows and shrinks
// with its text; its user sets its position and height.
//
//     auto* row = new BLLiveActionLabel;
//     row->imageView()->setImageNamed("icon_launch_live_time_n");
//     row->nameLabel()->setText("现在");
//     row->addAction([this] { ... });
#include "platform/ui/View.h"

#include <QPointer>

#include <functional>

namespace platform {
class ImageView;
class Label;
} // namespace platform

class BLLiveActionLabel : public platform::View {
    Q_OBJECT
public:
    static constexpr const char* kArrowImage = "icon_launch_live_pulldown_n";

    explicit BLLiveActionLabel(QWidget* parent = nullptr);

    platform::Label* nameLabel() const { return m_nameLabel; }
    platform::ImageView* imageView() const { return m_imageView; }
    platform::ImageView* rightImageView() const { return m_rightImageView; }

    // Each call attaches one more tap recogniser; the latest callback runs.
    void addAction(std::function<void()> block);
    void tapAction();

private:
    void setUpSubviews();

    std::function<void()> m_block;
    QPointer<platform::Label> m_nameLabel;
    QPointer<platform::ImageView> m_imageView;
    QPointer<platform::ImageView> m_rightImageView;
};
