#pragma once
// The follow button of the user lists and of another user's page: a 70 x 26
// pill with a thin border whose title, colours and pressed background say
// whether the signed-in user follows the user:
//
//     auto* follow = new BLFollowButton;
//     follow->setupFollowButton(node->isFollowed());   // "已关注" or "＋关注"
//
// The platform's button draws no border and does not clip to its corners,
// so this one paints itself: backgrounds clipped to the pill, the title
// centred, then the border.
#include "platform/ui/Button.h"

#include <QColor>

class BLFollowButton : public platform::Button {
    Q_OBJECT
public:
    static constexpr double kWidth = 70;
    static constexpr double kHeight = 26;
    static constexpr double kCornerRadius = 13;
    static constexpr double kBorderWidth = 0.5;
    static constexpr int kFontSize = 14;
    static constexpr const char* kFollowedTitle = "已关注";
    static constexpr const char* kFollowTitle = "＋关注";

    explicit BLFollowButton(QWidget* parent = nullptr);

    // Title, title colours, pressed background and border of the state.
    void setupFollowButton(bool followed);
    bool isFollowed() const { return m_followed; }

    QColor borderColor() const { return m_borderColor; }
    double borderWidth() const { return kBorderWidth; }
    double cornerRadius() const { return kCornerRadius; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_followed = false;
    QColor m_borderColor;
};
