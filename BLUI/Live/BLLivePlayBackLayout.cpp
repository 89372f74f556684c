#include "BLUI/Live/BLLivePlayBackLayout.h"

#include "BLCore/BLLocalization.h"
#include "BLUI/Common/BLBlurView.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLLoadingView.h"
#include "BLUI/Common/UIButton+BL.h"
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

// A rounded pill under another view: an image and a label, empty until the
// room look-up answers.
platform::Label* addCountPill(QWidget* view, const char* imageName, const char* labelName, QWidget* under)
{
    auto* pill = new platform::View;
    pill->setObjectName(QString::fromLatin1(labelName) + QStringLiteral("Pill"));
    pill->setBackgroundColor(BLColors::withAlpha(Qt::black, kPillBackgroundAlpha));
    pill->setCornerRadius(kPillRadius);
    platform::addSubview(view, pill);
    platform::Constraints::make(pill)
        .left(platform::leftOf(under), 0)
        .top(platform::bottomOf(under), kPillGap)
        .height(kPillHeight);

    auto* image = new platform::ImageView(platform::Image::named(QString::fromLatin1(imageName)));
    platform::addSubview(pill, image);
    platform::Constraints::make(image).left(kPillImageLeft).centerY();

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

platform::Button* addImageButton(QWidget* view, const char* name, const char* imageName, const char* highlightedName)
{
    auto* button = new platform::Button;
    button->setObjectName(QString::fromLatin1(name));
    BLButton::setImageNormalNameHighlightedName(button, QString::fromLatin1(imageName),
                                                QString::fromLatin1(highlightedName));
    platform::addSubview(view, button);
    return button;
}

} // namespace

BLLivePlayBackLayout BLLivePlayBackLayout::build(QWidget* view, const BLRoom& room, const std::optional<BLUser>& user)
{
    const QString avatar = user ? user->headImageURL() : QString();
    BLLivePlayBackLayout layout;
    layout.addBackground(view, avatar);
    layout.addPictureView(view);
    layout.addUserInfoView(view, room, user);
    layout.addStateView(view, avatar);
    layout.addCountPills(view);
    layout.addCloseButton(view);
    layout.addProgressAndLikeArea(view, room.isAnthor());
    layout.addButtons(view);
    layout.closeButton->raise();
    return layout;
}

void BLLivePlayBackLayout::addBackground(QWidget* view, const QString& avatar)
{
    auto* background = new platform::ImageView;
    background->setObjectName(QStringLiteral("backgroundImageView"));
    background->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    platform::addSubview(view, background);
    platform::Constraints::make(background).edges();
    platform::setImageWithURL(background, avatar, placeholder());

    auto* blur = new BLBlurView(1);
    blur->setBackgroundColor(Qt::transparent);
    platform::addSubview(view, blur);
    platform::Constraints::make(blur).edges();
}

void BLLivePlayBackLayout::addPictureView(QWidget* view)
{
    auto* picture = new BLLiveShowPictureView;
    picture->setObjectName(QStringLiteral("pptImageView"));
    // A record whose picture fails to load leaves the one before it on
    // show: the replay goes on with the picture the host last showed. (The
    // live room clears its picture view instead: a listener is not left
    // looking at a picture the host has moved on from.)
    picture->setKeepsPictureOnFailure(true);
    platform::addSubview(view, picture);
    platform::setFrame(picture, platform::mainScreenBounds());
    picture->setHidden(true);
    pictureView = picture;
}

void BLLivePlayBackLayout::addUserInfoView(QWidget* view, const BLRoom& room, const std::optional<BLUser>& user)
{
    auto* info = new QWidget;
    info->setObjectName(QStringLiteral("userInfoView"));
    platform::addSubview(view, info);
    platform::Constraints::make(info).edges();
    userInfoView = info;

    auto* ring = new platform::View;
    ring->setObjectName(QStringLiteral("avatarRing"));
    ring->setBackgroundColor(BLColors::withAlpha(Qt::white, kRingAlpha));
    ring->setCornerRadius(kRingSide / 2);
    platform::addSubview(info, ring);
    platform::Constraints::make(ring).top(kRingTop).centerX().size(kRingSide, kRingSide);

    auto* avatar = new platform::ImageView;
    avatar->setObjectName(QStringLiteral("avatarImageView"));
    avatar->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    BLLiveCornerMask::apply(avatar, kAvatarSide / 2);
    platform::addSubview(info, avatar);
    platform::Constraints::make(avatar)
        .centerX(platform::centerXOf(ring))
        .centerY(platform::centerYOf(ring))
        .size(kAvatarSide, kAvatarSide);
    platform::setImageWithURL(avatar, user ? user->headImageURL() : QString(), placeholder());

    auto* title = BLLabel::labelWithText(room.title(), kLivePlayBackViewsTitleFontSize, Qt::white);
    title->setObjectName(QStringLiteral("roomTitleLabel"));
    title->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(info, title);
    platform::Constraints::make(title).top(platform::bottomOf(avatar), kLivePlayBackViewsTitleGap).left(kTextSide).right(-kTextSide);

    auto* name = BLLabel::labelWithText(user ? user->name() : QString(), kNameFontSize, Qt::white);
    name->setObjectName(QStringLiteral("userNameLabel"));
    name->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(info, name);
    platform::Constraints::make(name).top(platform::bottomOf(title), kNameGap).left(kTextSide).right(-kTextSide);
}

void BLLivePlayBackLayout::addStateView(QWidget* view, const QString& avatar)
{
    auto* state = new BLLiveStateView;
    state->setObjectName(QStringLiteral("stateView"));
    platform::setImageWithURL(state->avatarButton(), avatar, platform::Button::Normal, placeholder());
    state->titleLabel()->setText(BLLocalizedString(QString::fromUtf8(kStateTitle)));
    platform::addSubview(view, state);
    platform::Constraints::make(state).left(kStateLeft).top(kStateTop).height(BLLiveStateView::kHeight);
    stateView = state;
}

void BLLivePlayBackLayout::addCountPills(QWidget* view)
{
    likeLabel = addCountPill(view, "icon_bro_connect_good_n", "likeLabel", stateView);
    diamondLabel = addCountPill(view, "icon_bro_connect_damond_n", "diamondLabel", likeLabel->parentWidget());
}

void BLLivePlayBackLayout::addCloseButton(QWidget* view)
{
    closeButton = addImageButton(view, "closeButton", "icon_bro_connect_close_n", "icon_bro_connect_close_p");
    platform::Constraints::make(closeButton).right(0).top(kCloseTop).size(kButtonSide, kButtonSide);
}

void BLLivePlayBackLayout::addProgressAndLikeArea(QWidget* view, bool isAnchor)
{
    auto* progress = new BLLiveProgressView;
    platform::addSubview(view, progress);
    platform::Constraints::make(progress)
        .left(kProgressSide)
        .right(-kProgressSide)
        .bottom(-kProgressBottom)
        .height(kProgressHeight);
    progressView = progress;

    auto* likes = BLClikLikeView::initIsAnchor(isAnchor);
    likes->setObjectName(QStringLiteral("clikLikeView"));
    likes->setBackgroundColor(Qt::transparent);
    likes->setWidth(kLivePlayBackViewsLikeAreaWidth);
    likes->setHeight(kLivePlayBackViewsLikeAreaHeight);
    platform::addSubview(view, likes);
    platform::Constraints::make(likes)
        .left(kLikeAreaLeft)
        .right(0)
        .height(kLivePlayBackViewsLikeAreaHeight)
        .bottom(platform::topOf(progress), 0);
    likeArea = likes;
}

// The play button, share and introduction, and the loading indicator over them.
void BLLivePlayBackLayout::addButtons(QWidget* view)
{
    auto* play = new platform::Button;
    play->setObjectName(QStringLiteral("playButton"));
    platform::addSubview(view, play);
    platform::Constraints::make(play)
        .left(kPlayButtonInset)
        .bottom(-kPlayButtonInset)
        .size(kButtonSide, kButtonSide);
    play->setEnabled(false);
    playButton = play;

    shareButton = addImageButton(view, "shareButton", "icon_bro_connect_share_n", "icon_bro_connect_share_p");
    platform::Constraints::make(shareButton).right(-kShareInset).bottom(-kShareInset).size(kButtonSide, kButtonSide);

    introduceButton =
        addImageButton(view, "introduceButton", "icon_bro_connect_introuce_n", "icon_bro_connect_introuce_p");
    platform::Constraints::make(introduceButton)
        .right(platform::leftOf(shareButton), 0)
        .centerY(platform::centerYOf(shareButton))
        .size(kButtonSide, kButtonSide);

    auto* loading = new BLLoadingView;
    loading->setObjectName(QStringLiteral("toastView"));
    platform::addSubview(view, loading);
    platform::Constraints::make(loading).center();
    loading->hide();
    loadingView = loading;
}
