#pragma once
// The dark pill in a room's top-left corner: the host's round avatar, a
// title, an optional second line and an optional red follow button. The
// room and playback screens fill it and decide what its taps do; the pill
// only builds, places and animates its parts.
//
//     auto* pill = new BLLiveStateView;
//     pill->titleLabel()->setText(BLLocalizedString("直播中"));
//     pill->subTitleLabel();                      // the title moves up for good
//     pill->addFollowButtonWithActionHandler([this] { follow(); });
//     pill->removeFollowButton();                 // folds away over 0.3 s
//
// The parts are made on first access and belong to the pill; its width
// follows them (place it by its left, top and height, or let it size
// itself) and its corner radius is half its height at every size.
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <QPointer>

#include <functional>

class BLLiveStateView : public platform::View {
    Q_OBJECT
public:
    static constexpr double kAvatarSide = 30;
    static constexpr double kAvatarInset = 5;
    static constexpr double kHeight = kAvatarSide + 2 * kAvatarInset;
    static constexpr double kFoldSeconds = 0.3;

    explicit BLLiveStateView(QWidget* parent = nullptr);
    ~BLLiveStateView() override;

    platform::Button* avatarButton();
    platform::Label* titleLabel();
    // The first access moves the title up and puts this line under it: the
    // title 3 points below the top and this line 6 above the bottom, where
    // the font's lines leave room for that (see textLines).
    platform::Label* subTitleLabel();
    platform::Button* followButton();
    bool hasFollowButton() const { return !m_followButton.isNull(); }
    bool hasSubTitle() const { return !m_subTitleLabel.isNull(); }

    // Makes the follow button if it is not there; its tap runs the handler,
    // which replaces any handler before.
    void addFollowButtonWithActionHandler(std::function<void()> handler);
    // Folds the button's width to 0, then takes it out of the pill.
    void removeFollowButton();

    QSize sizeHint() const override;

    // Where the title and the second line go (top and height of each) in
    // a pill of height h, from their line heights: 3 points above
    // the title and 6 below the second line when both lines fit between
    // them; else the two lines stacked in the middle, evenly spaced from
    // the edges; lines taller than the pill together share it by height.
    // They never overlap and never leave the pill.
    struct TextLines {
        double titleTop = 0;
        double titleHeight = 0;
        double subTitleTop = 0;
        double subTitleHeight = 0;
    };
    static TextLines textLines(double h, double titleHeight, double subTitleHeight);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The parts are placed here rather than by constraints, since the
    // pill's own width follows them.
    void layoutParts();
    double textWidth() const;
    void contentChanged();

    QPointer<platform::Button> m_avatarButton;
    QPointer<platform::Label> m_titleLabel;
    QPointer<platform::Label> m_subTitleLabel;
    QPointer<platform::Button> m_followButton;
    // The follow button's width; folds to 0 before the button goes.
    double m_followWidth = 0;
};
