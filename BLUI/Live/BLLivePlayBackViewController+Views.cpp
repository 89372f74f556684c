// The playback screen's views, in the order in which they stack.
#include "BLUI/Live/BLLivePlayBackViewController.h"

#include "BLCore/BLClick.h"
#include "BLCore/BLLocalization.h"
#include "BLUI/Common/BLBlurView.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLLoadingView.h"
#include "BLUI/Common/UIButton+BL.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Live/BLClikLikeView.h"
#include "BLUI/Live/BLLiveCornerMask.h"
#include "BLUI/Live/BLLiveProgressView.h"
#include "BLUI/Live/BLLiveShowPictureView.h"
#include "BLUI/Live/BLLiveStateView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

constexpr const char* kLivePlayBackViewsPlaceholder = "pic_default";
constexpr const char* kStateTitle = "回放";

constexpr double kRingSide = 164;
constexpr double kRingTop = 122;
constexpr double kRingAlpha = 0.12;
constexpr double kAvatarSide = 156;
constexpr double kLivePlayBackViewsTitleGap = 13;
constexpr double kNameGap = 4;
constexpr double kTextSide = 20;
constexpr double kLivePlayBackViewsTitleFontSize = 16;
constexpr double kNameFontSize = 12;

constexpr double kStateLeft = 10;
constexpr double kStateTop = 24;
constexpr double kPillGap = 8;
constexpr double kPillHeight = 20;
constexpr double kPillRadius = 10;
constexpr double kPillImageLeft = 8;
constexpr double kPillLabelGap = 6;
constexpr double kPillLabelRight = 10;
constexpr double kPillFontSize = 12;
constexpr double kPillBackgroundAlpha = 0.4;

constexpr double kButtonSide = 44;
constexpr double kCloseTop = 20;
constexpr double kProgressSide = 10;
constexpr double kProgressHeight = 15;
constexpr double kProgressBottom = 80;
constexpr double kPlayButtonInset = 15;
constexpr double kLikeAreaLeft = 200;
constexpr double kLivePlayBackViewsLikeAreaWidth = 120;
constexpr double kLivePlayBackViewsLikeAreaHeight = 200;
constexpr double kShareInset = 12;

platform::Image placeholder()
{
    return platform::Image::named(QString::fromLatin1(kLivePlayBackViewsPlaceholder));
}

} // namespace

// Views stack in the order they are added: background and blur at the bottom, the picture view
// above them, then the host's details, the state view, the count pills and the controls.
void BLLivePlayBackViewController::setupViews()
{
    setupBackground();

    auto* picture = new BLLiveShowPictureView;
    picture->setObjectName(QStringLiteral("pptImageView"));
    // A record whose picture fails to load leaves the one before it on
    // show: the replay goes on with the picture the host last showed. (The
    // live room clears its picture view instead: a listener is not left
    // looking at a picture the host has moved on from.)
    picture->setKeepsPictureOnFailure(true);
    platform::addSubview(view(), picture);
    // The picture view covers the whole main screen and stays hidden until a record's picture is
    // shown.
    platform::setFrame(picture, platform::mainScreenBounds());
    picture->setHidden(true);
    m_pptImageView = picture;

    setupUserInfoView();
    setupStateView();
    setupCountPills();
    setupControls();
    // The close button was added before the progress bar, like area, play, share and loading
    // views, so it is raised to sit above all of them.
    m_closeButton->raise();
}

void BLLivePlayBackViewController::setupBackground()
{
    auto* background = new platform::ImageView;
    background->setObjectName(QStringLiteral("backgroundImageView"));
    background->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    platform::addSubview(view(), background);
    platform::Constraints::make(background).edges();
    // Without a user the address is empty and only the placeholder shows.
    platform::setImageWithURL(background, m_user ? m_user->headImageURL() : QString(), placeholder());

    // A transparent blur view over the whole background image.
    auto* blur = new BLBlurView(1);
    blur->setBackgroundColor(Qt::transparent);
    platform::addSubview(view(), blur);
    platform::Constraints::make(blur).edges();
}

void BLLivePlayBackViewController::setupUserInfoView()
{
    auto* info = new QWidget;
    info->setObjectName(QStringLiteral("userInfoView"));
    platform::addSubview(view(), info);
    platform::Constraints::make(info).edges();
    m_userInfoView = info;

    auto* ring = new platform::View;
    ring->setObjectName(QStringLiteral("avatarRing"));
    ring->setBackgroundColor(BLColors::withAlpha(Qt::white, kRingAlpha));
    // A corner radius of half the side makes the ring round.
    ring->setCornerRadius(kRingSide / 2);
    platform::addSubview(info, ring);
    platform::Constraints::make(ring).top(kRingTop).centerX().size(kRingSide, kRingSide);

    auto* avatar = new platform::ImageView;
    avatar->setObjectName(QStringLiteral("avatarImageView"));
    avatar->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    // A 156-point avatar centred on the 164-point ring leaves a 4-point ring border on each side.
    BLLiveCornerMask::apply(avatar, kAvatarSide / 2);
    platform::addSubview(info, avatar);
    platform::Constraints::make(avatar)
        .centerX(platform::centerXOf(ring))
        .centerY(platform::centerYOf(ring))
        .size(kAvatarSide, kAvatarSide);
    platform::setImageWithURL(avatar, m_user ? m_user->headImageURL() : QString(), placeholder());
    m_avatarImageView = avatar;

    auto* title = BLLabel::labelWithText(m_room.title(), kLivePlayBackViewsTitleFontSize, Qt::white);
    title->setObjectName(QStringLiteral("roomTitleLabel"));
    title->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(info, title);
    // The title sits 13 points under the avatar, inset 20 from each side, and the host's name sits
    // 4 points under the title.
    platform::Constraints::make(title).top(platform::bottomOf(avatar), kLivePlayBackViewsTitleGap).left(kTextSide).right(-kTextSide);
    m_roomTitleLabel = title;

    auto* name = BLLabel::labelWithText(m_user ? m_user->name() : QString(), kNameFontSize, Qt::white);
    name->setObjectName(QStringLiteral("userNameLabel"));
    name->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(info, name);
    platform::Constraints::make(name).top(platform::bottomOf(title), kNameGap).left(kTextSide).right(-kTextSide);
    m_userNameLabel = name;
}

void BLLivePlayBackViewController::setupStateView()
{
    auto* state = new BLLiveStateView;
    state->setObjectName(QStringLiteral("stateView"));
    platform::setImageWithURL(state->avatarButton(), m_user ? m_user->headImageURL() : QString(),
                              platform::Button::Normal, placeholder());
    state->titleLabel()->setText(BLLocalizedString(QString::fromUtf8(kStateTitle)));
    // The host watching their own replay gets an avatar that takes no touches; anyone else's tap
    // goes to avatarTapped.
    if (viewerIsAnchor())
        platform::setUserInteractionEnabled(state->avatarButton(), false);
    else
        BLControl::addActionHandler(state->avatarButton(), [this](platform::Control*) { avatarTapped(); });
    platform::addSubview(view(), state);
    platform::Constraints::make(state).left(kStateLeft).top(kStateTop).height(BLLiveStateView::kHeight);
    m_stateView = state;
}

// Builds one translucent black pill with an icon and a label, left-aligned with `under` and 8
// points below it; its width comes from the icon, the 6-point gap, the label and the 10-point
// right margin. Only the label is returned.
platform::Label* BLLivePlayBackViewController::addCountPill(const char* imageName, const char* labelName,
                                                            QWidget* under)
{
    auto* pill = new platform::View;
    pill->setObjectName(QString::fromLatin1(labelName) + QStringLiteral("Pill"));
    pill->setBackgroundColor(BLColors::withAlpha(Qt::black, kPillBackgroundAlpha));
    pill->setCornerRadius(kPillRadius);
    platform::addSubview(view(), pill);
    platform::Constraints::make(pill)
        .left(platform::leftOf(under), 0)
        .top(platform::bottomOf(under), kPillGap)
        .height(kPillHeight);

    auto* image = new platform::ImageView(platform::Image::named(QString::fromLatin1(imageName)));
    platform::addSubview(pill, image);
    platform::Constraints::make(image).left(kPillImageLeft).centerY();

    // Empty until the room look-up answers.
    auto* label = BLLabel::labelWithFontSize(kPillFontSize, Qt::white);
    label->setObjectName(QString::fromLatin1(labelName));
    label->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(pill, label);
    platform::Constraints::make(label)
        .left(platform::rightOf(image), kPillLabelGap)
        .right(-kPillLabelRight)
        .centerY();
    return label;
}

void BLLivePlayBackViewController::setupCountPills()
{
    m_likeLabel = addCountPill("icon_bro_connect_good_n", "likeLabel", m_stateView);
    // The like label's parent is its pill, so the diamond pill stacks under the like pill, not
    // under the label.
    m_diamondLabel = addCountPill("icon_bro_connect_damond_n", "diamondLabel", m_likeLabel->parentWidget());
}

void BLLivePlayBackViewController::setupControls()
{
    auto* close = new platform::Button;
    close->setObjectName(QStringLiteral("closeButton"));
    BLButton::setImageNormalNameHighlightedName(close, QStringLiteral("icon_bro_connect_close_n"),
                                                QStringLiteral("icon_bro_connect_close_p"));
    platform::addSubview(view(), close);
    // The close button sits at the top right, 20 points down.
    platform::Constraints::make(close).right(0).top(kCloseTop).size(kButtonSide, kButtonSide);
    BLControl::addActionHandler(close, [this](platform::Control*) {
        BLClick::event(QStringLiteral("click_playback_close"));
        this->close();
    });
    m_closeButton = close;

    auto* progress = new BLLiveProgressView;
    // The screen is the bar's delegate, so the end of a drag comes back as endDragWithCurrent.
    progress->setDelegate(this);
    platform::addSubview(view(), progress);
    platform::Constraints::make(progress)
        .left(kProgressSide)
        .right(-kProgressSide)
        .bottom(-kProgressBottom)
        .height(kProgressHeight);
    m_progressView = progress;

    auto* likes = BLClikLikeView::initIsAnchor(m_room.isAnthor());
    likes->setObjectName(QStringLiteral("clikLikeView"));
    likes->setDelegate(this);
    likes->setBackgroundColor(Qt::transparent);
    likes->setWidth(kLivePlayBackViewsLikeAreaWidth);
    likes->setHeight(kLivePlayBackViewsLikeAreaHeight);
    platform::addSubview(view(), likes);
    // The like area spans from 200 points in to the right edge and rests on the top of the
    // progress bar.
    platform::Constraints::make(likes)
        .left(kLikeAreaLeft)
        .right(0)
        .height(kLivePlayBackViewsLikeAreaHeight)
        .bottom(platform::topOf(progress), 0);
    m_clikLikeView = likes;

    auto* play = new platform::Button;
    play->setObjectName(QStringLiteral("playButton"));
    platform::addSubview(view(), play);
    platform::Constraints::make(play)
        .left(kPlayButtonInset)
        .bottom(-kPlayButtonInset)
        .size(kButtonSide, kButtonSide);
    // The play button starts disabled.
    play->setEnabled(false);
    BLControl::addActionHandler(play, [this](platform::Control*) { playOrPauseButtonDidClicked(); });
    m_playButton = play;
    // Starts with the play image and an unselected button, which playOrPauseButtonDidClicked reads
    // as paused.
    playButtonState(true);

    auto* share = new platform::Button;
    share->setObjectName(QStringLiteral("shareButton"));
    BLButton::setImageNormalNameHighlightedName(share, QStringLiteral("icon_bro_connect_share_n"),
                                                QStringLiteral("icon_bro_connect_share_p"));
    platform::addSubview(view(), share);
    platform::Constraints::make(share).right(-kShareInset).bottom(-kShareInset).size(kButtonSide, kButtonSide);
    BLControl::addActionHandler(share, [this](platform::Control*) { shareTapped(); });

    auto* introduce = new platform::Button;
    introduce->setObjectName(QStringLiteral("introduceButton"));
    BLButton::setImageNormalNameHighlightedName(introduce, QStringLiteral("icon_bro_connect_introuce_n"),
                                                QStringLiteral("icon_bro_connect_introuce_p"));
    platform::addSubview(view(), introduce);
    // The introduce button sits just left of the share button, centred with it vertically.
    platform::Constraints::make(introduce)
        .right(platform::leftOf(share), 0)
        .centerY(platform::centerYOf(share))
        .size(kButtonSide, kButtonSide);
    BLControl::addActionHandler(introduce, [this](platform::Control*) { introduceTapped(); });

    auto* loading = new BLLoadingView;
    loading->setObjectName(QStringLiteral("toastView"));
    platform::addSubview(view(), loading);
    platform::Constraints::make(loading).center();
    // The loading view starts hidden; showLoading and hideLoading toggle it.
    loading->hide();
    m_toastView = loading;
}

void BLLivePlayBackViewController::playButtonState(bool showPlay)
{
    if (!m_playButton)
        return;
    // Selected means playing: the pause image shows when selected, the play image when not.
    m_playButton->setSelected(!showPlay);
    if (showPlay)
        BLButton::setImageNormalNameHighlightedName(m_playButton, QStringLiteral("icon_bro_playback_start_n"),
                                                    QStringLiteral("icon_bro_playback_start_p"));
    else
        BLButton::setImageNormalNameHighlightedName(m_playButton, QStringLiteral("icon_bro_playback_pause_n"),
                                                    QStringLiteral("icon_bro_playback_pause_p"));
}
