/*
 * Builds the replay screen's views on a given widget and keeps the ones other parts need in the
 * layout struct. build adds them in stacking order: the blurred avatar background, the hidden
 * full-screen picture view, the host layer, and the state view with its two count pills. It then
 * adds the close button, the progress bar with the like area above it, and the play, share and
 * introduce buttons with a hidden loading view. The close button is raised last, so it ends up
 * above everything added after it. Every size, gap and image name comes from the single constexpr
 * style struct below.
 */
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

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    // The image name used as the placeholder for every avatar load on this screen.
    const char* placeholder = "pic_default";
    // Passed through BLLocalizedString before it is shown in the state view.
    const char* stateTitle = "回放";
    // The ring is 164 points and the avatar 156, so the ring shows as a 4-point band round the
    // avatar: (164 - 156) / 2 = 4.
    double ringSide = 164;
    double ringTop = 122;
    double ringAlpha = 0.12;
    double avatarSide = 156;
    double titleGap = 13;
    double nameGap = 4;
    double textSide = 20;
    double titleFontSize = 16;
    double nameFontSize = 12;
    double stateLeft = 10;
    double stateTop = 24;
    double pillGap = 8;
    double pillHeight = 20;
    // Half of pillHeight, so each pill has fully round ends.
    double pillRadius = 10;
    double pillImageLeft = 8;
    double pillLabelGap = 6;
    double pillLabelRight = 10;
    double pillFontSize = 12;
    double pillDimAlpha = 0.4;
    double buttonSide = 44;
    double closeTop = 20;
    double progressSide = 10;
    double progressHeight = 15;
    double progressBottom = 80;
    double playButtonInset = 15;
    // The like area is pinned 200 points from the left and at 0 from the right, so its laid-out
    // width depends on the view's width; likeAreaWidth is only the width it is given before
    // layout.
    double likeAreaLeft = 200;
    double likeAreaWidth = 120;
    double likeAreaHeight = 200;
    double shareInset = 12;
    const char* likeImage = "icon_bro_connect_good_n";
    const char* diamondImage = "icon_bro_connect_damond_n";
    const char* closeImage = "icon_bro_connect_close_n";
    const char* closeImagePressed = "icon_bro_connect_close_p";
    const char* shareImage = "icon_bro_connect_share_n";
    const char* shareImagePressed = "icon_bro_connect_share_p";
    const char* introduceImage = "icon_bro_connect_introuce_n";
    const char* introduceImagePressed = "icon_bro_connect_introuce_p";
} kLivePlayBackLayoutStyle;

// Builds a new image from the placeholder name on each call; callers pass it to each image load.
platform::Image placeholder()
{
    return platform::Image::named(QString::fromLatin1(kLivePlayBackLayoutStyle.placeholder));
}

// A rounded pill under another view: an image and a label, empty until the
// room look-up answers.
platform::Label* addCountPill(QWidget* view, const char* imageName, const char* labelName, QWidget* under)
{
    // The pill's object name is the label's name with "Pill" added, for example "likeLabelPill".
    auto* pill = new platform::View;
    pill->setObjectName(QString::fromLatin1(labelName) + QStringLiteral("Pill"));
    pill->setBackgroundColor(BLColors::dim(kLivePlayBackLayoutStyle.pillDimAlpha));
    pill->setCornerRadius(kLivePlayBackLayoutStyle.pillRadius);
    platform::addSubview(view, pill);
    // The pill lines up with the left edge of under and sits 8 points below it. No width is set
    // here: the pill is as wide as its contents' constraints make it, with the image 8 points in,
    // then a 6-point gap, then the label 10 points from the right edge.
    platform::Constraints::make(pill)
        .left(platform::leftOf(under), 0)
        .top(platform::bottomOf(under), kLivePlayBackLayoutStyle.pillGap)
        .height(kLivePlayBackLayoutStyle.pillHeight);

    auto* image = new platform::ImageView(platform::Image::named(QString::fromLatin1(imageName)));
    platform::addSubview(pill, image);
    platform::Constraints::make(image).left(kLivePlayBackLayoutStyle.pillImageLeft).centerY();

    auto* label = BLLabel::labelWithFontSize(kLivePlayBackLayoutStyle.pillFontSize, Qt::white);
    label->setObjectName(QString::fromLatin1(labelName));
    label->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(pill, label);
    platform::Constraints::make(label)
        .left(platform::rightOf(image), kLivePlayBackLayoutStyle.pillLabelGap)
        .right(-kLivePlayBackLayoutStyle.pillLabelRight)
        .centerY();
    // Only the label is returned. The pill can be reached as the label's parent widget, and
    // addCountPills uses that to stack the second pill under the first.
    return label;
}

// Adds the button with no constraints, so each caller must position it.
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
    // With no host user, the background and the state view both get an empty avatar address,
    // together with the placeholder image.
    const QString avatar = user ? user->headImageURL() : QString();
    BLLivePlayBackLayout layout;
    layout.addBackground(view, avatar);
    layout.addPictureView(view);
    layout.addUserInfoView(view, room, user);
    layout.addStateView(view, avatar);
    layout.addCountPills(view);
    layout.addCloseButton(view);
    // Whether the room's host is the one watching decides how the like area is made.
    layout.addProgressAndLikeArea(view, room.isAnthor());
    layout.addButtons(view);
    // Raised after all the other views are added, so the close button stays above the like area,
    // the buttons and the loading view added after it.
    layout.closeButton->raise();
    return layout;
}

void BLLivePlayBackLayout::addBackground(QWidget* view, const QString& avatar)
{
    auto* background = new platform::ImageView;
    background->setObjectName(QStringLiteral("backgroundImageView"));
    background->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    platform::addSubview(view, background);
    // The background fills the view's edges and keeps the avatar's aspect ratio by filling and
    // cropping.
    platform::Constraints::make(background).edges();
    platform::setImageWithURL(background, avatar, placeholder());

    auto* blur = new BLBlurView(1);
    blur->setBackgroundColor(Qt::transparent);
    // Added after the background, so the blur stacks above the avatar image and below everything
    // else.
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
    // The picture view gets a fixed frame the size of the main screen at build time instead of
    // constraints. It starts hidden, and BLLivePlayBackPictures shows it.
    platform::setFrame(picture, platform::mainScreenBounds());
    picture->setHidden(true);
    pictureView = picture;
}

void BLLivePlayBackLayout::addUserInfoView(QWidget* view, const BLRoom& room, const std::optional<BLUser>& user)
{
    auto* info = new QWidget;
    info->setObjectName(QStringLiteral("userInfoView"));
    platform::addSubview(view, info);
    // One container for the ring, avatar, title and name. This lets BLLivePlayBackPictures hide or
    // show the whole host layer with a single call.
    platform::Constraints::make(info).edges();
    userInfoView = info;

    auto* ring = new platform::View;
    ring->setObjectName(QStringLiteral("avatarRing"));
    ring->setBackgroundColor(BLColors::withAlpha(Qt::white, kLivePlayBackLayoutStyle.ringAlpha));
    // A radius of half the side makes the square ring a circle: 164 / 2 = 82.
    ring->setCornerRadius(kLivePlayBackLayoutStyle.ringSide / 2);
    platform::addSubview(info, ring);
    platform::Constraints::make(ring).top(kLivePlayBackLayoutStyle.ringTop).centerX()
        .size(kLivePlayBackLayoutStyle.ringSide, kLivePlayBackLayoutStyle.ringSide);

    auto* avatar = new platform::ImageView;
    avatar->setObjectName(QStringLiteral("avatarImageView"));
    avatar->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    // The mask radius is half the avatar's side, 78 points, so the avatar is drawn round.
    BLLiveCornerMask::apply(avatar, kLivePlayBackLayoutStyle.avatarSide / 2);
    platform::addSubview(info, avatar);
    // The avatar is centred on the ring. The ring's top is 122 points down, so the avatar's top
    // lands at 122 + 4 = 126.
    platform::Constraints::make(avatar)
        .centerX(platform::centerXOf(ring))
        .centerY(platform::centerYOf(ring))
        .size(kLivePlayBackLayoutStyle.avatarSide, kLivePlayBackLayoutStyle.avatarSide);
    platform::setImageWithURL(avatar, user ? user->headImageURL() : QString(), placeholder());

    auto* title = BLLabel::labelWithText(room.title(), kLivePlayBackLayoutStyle.titleFontSize, Qt::white);
    title->setObjectName(QStringLiteral("roomTitleLabel"));
    title->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(info, title);
    // The title sits 13 points below the avatar and is inset 20 points on each side; the name
    // follows 4 points below the title with the same insets.
    platform::Constraints::make(title).top(platform::bottomOf(avatar), kLivePlayBackLayoutStyle.titleGap)
        .left(kLivePlayBackLayoutStyle.textSide).right(-kLivePlayBackLayoutStyle.textSide);

    auto* name =
        BLLabel::labelWithText(user ? user->name() : QString(), kLivePlayBackLayoutStyle.nameFontSize, Qt::white);
    name->setObjectName(QStringLiteral("userNameLabel"));
    name->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(info, name);
    platform::Constraints::make(name).top(platform::bottomOf(title), kLivePlayBackLayoutStyle.nameGap)
        .left(kLivePlayBackLayoutStyle.textSide).right(-kLivePlayBackLayoutStyle.textSide);
}

void BLLivePlayBackLayout::addStateView(QWidget* view, const QString& avatar)
{
    auto* state = new BLLiveStateView;
    state->setObjectName(QStringLiteral("stateView"));
    // The state view's avatar button shows the same avatar address as the background.
    platform::setImageWithURL(state->avatarButton(), avatar, platform::Button::Normal, placeholder());
    state->titleLabel()->setText(BLLocalizedString(QString::fromUtf8(kLivePlayBackLayoutStyle.stateTitle)));
    platform::addSubview(view, state);
    // Only the left, top and height are constrained here; the width is left to the state view
    // itself.
    platform::Constraints::make(state).left(kLivePlayBackLayoutStyle.stateLeft).top(kLivePlayBackLayoutStyle.stateTop)
        .height(BLLiveStateView::kHeight);
    stateView = state;
}

void BLLivePlayBackLayout::addCountPills(QWidget* view)
{
    // The like pill goes under the state view, and the diamond pill goes under the like pill,
    // reached as the like label's parent. Each pill is 8 points below the view above it.
    likeLabel = addCountPill(view, kLivePlayBackLayoutStyle.likeImage, "likeLabel", stateView);
    diamondLabel = addCountPill(view, kLivePlayBackLayoutStyle.diamondImage, "diamondLabel",
                                 likeLabel->parentWidget());
}

void BLLivePlayBackLayout::addCloseButton(QWidget* view)
{
    closeButton = addImageButton(view, "closeButton", kLivePlayBackLayoutStyle.closeImage,
                                 kLivePlayBackLayoutStyle.closeImagePressed);
    // The close button sits flush with the right edge, 20 points from the top, and is 44 points
    // square.
    platform::Constraints::make(closeButton).right(0).top(kLivePlayBackLayoutStyle.closeTop)
        .size(kLivePlayBackLayoutStyle.buttonSide, kLivePlayBackLayoutStyle.buttonSide);
}

void BLLivePlayBackLayout::addProgressAndLikeArea(QWidget* view, bool isAnchor)
{
    auto* progress = new BLLiveProgressView;
    platform::addSubview(view, progress);
    // The progress bar is inset 10 points on each side, with its bottom 80 points above the view's
    // bottom, and is 15 points tall.
    platform::Constraints::make(progress)
        .left(kLivePlayBackLayoutStyle.progressSide)
        .right(-kLivePlayBackLayoutStyle.progressSide)
        .bottom(-kLivePlayBackLayoutStyle.progressBottom)
        .height(kLivePlayBackLayoutStyle.progressHeight);
    progressView = progress;

    auto* likes = BLClikLikeView::initIsAnchor(isAnchor);
    likes->setObjectName(QStringLiteral("clikLikeView"));
    likes->setBackgroundColor(Qt::transparent);
    likes->setWidth(kLivePlayBackLayoutStyle.likeAreaWidth);
    likes->setHeight(kLivePlayBackLayoutStyle.likeAreaHeight);
    platform::addSubview(view, likes);
    platform::Constraints::make(likes)
        .left(kLivePlayBackLayoutStyle.likeAreaLeft)
        .right(0)
        .height(kLivePlayBackLayoutStyle.likeAreaHeight)
        .bottom(platform::topOf(progress), 0);
    likeArea = likes;
}

// The play button, share and introduction, and the loading indicator over them.
void BLLivePlayBackLayout::addButtons(QWidget* view)
{
    auto* play = new platform::Button;
    play->setObjectName(QStringLiteral("playButton"));
    platform::addSubview(view, play);
    // No images are set here. BLLivePlayBackPlayer::playButtonState gives the button its play or
    // pause images.
    platform::Constraints::make(play)
        .left(kLivePlayBackLayoutStyle.playButtonInset)
        .bottom(-kLivePlayBackLayoutStyle.playButtonInset)
        .size(kLivePlayBackLayoutStyle.buttonSide, kLivePlayBackLayoutStyle.buttonSide);
    // BLLivePlayBackPlayer::setupPlayer enables the button once there is an address to play.
    play->setEnabled(false);
    playButton = play;

    shareButton = addImageButton(view, "shareButton", kLivePlayBackLayoutStyle.shareImage,
                                 kLivePlayBackLayoutStyle.shareImagePressed);
    // The share button is 12 points from the right and bottom edges. The introduce button sits
    // right next to it on its left, centred on the same line.
    platform::Constraints::make(shareButton).right(-kLivePlayBackLayoutStyle.shareInset)
        .bottom(-kLivePlayBackLayoutStyle.shareInset)
        .size(kLivePlayBackLayoutStyle.buttonSide, kLivePlayBackLayoutStyle.buttonSide);

    introduceButton =
        addImageButton(view, "introduceButton", kLivePlayBackLayoutStyle.introduceImage,
                       kLivePlayBackLayoutStyle.introduceImagePressed);
    platform::Constraints::make(introduceButton)
        .right(platform::leftOf(shareButton), 0)
        .centerY(platform::centerYOf(shareButton))
        .size(kLivePlayBackLayoutStyle.buttonSide, kLivePlayBackLayoutStyle.buttonSide);

    auto* loading = new BLLoadingView;
    loading->setObjectName(QStringLiteral("toastView"));
    platform::addSubview(view, loading);
    // The loading view is centred and starts hidden; BLLivePlayBackPlayer shows and hides it as
    // the movie loads and seeks.
    platform::Constraints::make(loading).center();
    loading->hide();
    loadingView = loading;
}
