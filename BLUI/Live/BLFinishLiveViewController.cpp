#include "BLUI/Live/BLFinishLiveViewController.h"

#include "BLBusiness/Services/BLLiveService.h"
#include "BLCore/BLClick.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/NSString+BL.h"
#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/BLBlurView.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLScreenSize.h"
#include "BLUI/Common/UIButton+BL.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Common/UIControl+EnlargeEdge.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Live/BLInfoView.h"
#include "BLUI/Live/BLLiveCornerMask.h"
#include "BLUI/Live/BLLiveShare.h"
#include "platform/Dispatch.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include <QThread>

namespace {

constexpr double kCloseSide = 44;
constexpr double kFinishLiveCloseTop = 20;
constexpr double kCloseEnlarge = 20;
constexpr double kTipHeight = 44;
constexpr double kTimeFontSize = 16;
constexpr double kTimeHeight = 22;
constexpr double kTimeGap = 3;
constexpr double kCardSide = 20;
constexpr double kCardCapInset = 25;
constexpr double kHeadSide = 80;
constexpr double kHeadOverlap = 34;
constexpr double kFinishLiveNameFontSize = 16;
constexpr double kFinishLiveNameGap = 6;
constexpr double kFigureHeight = BLInfoView::kTopHeight + BLInfoView::kBottomHeight;
constexpr double kFinishLiveButtonSide = 30;
constexpr double kButtonHeight = 44;
constexpr double kButtonGap = 24;
constexpr double kButtonFontSize = 16;
constexpr double kPressedTitleAlpha = 0.6;

constexpr const char* kHostTip = "直播结束";
constexpr const char* kListenerTip = "直播已结束";

} // namespace

BLFinishLiveViewController::Metrics BLFinishLiveViewController::metricsForScreenHeight(double height)
{
    if (BLScreenSize::kindOf(height) == BLScreenSize::Kind::H568)
        return {56, 30, 44, 188, 31};
    if (BLScreenSize::kindOf(height) == BLScreenSize::Kind::H480)
        return {45, 20, 20, 160, 25};
    return {86, 30, 64, 188, 31};
}

BLFinishLiveViewController::BLFinishLiveViewController(const BLLiveEnd& liveEnd, const BLRoom& room, const BLUser& user)
    : m_liveEnd(liveEnd), m_room(room), m_user(user)
{
}

BLFinishLiveViewController::~BLFinishLiveViewController() = default;

void BLFinishLiveViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLFinishLiveViewController"));
    setStatusBarStyle(StatusBarStyle::LightContent);
    setupViews();
    setupDataForView();
    platform::setImageWithURL(m_bgImageView, m_user.headImageURL());
    platform::setImageWithURL(m_headImageView, m_user.headImageURL(),
                              platform::Image::named(QStringLiteral("pic_default")));
    m_nameLabel->setText(m_user.name());
    queryRoom();
}

void BLFinishLiveViewController::viewWillAppear(bool animated)
{
    BLViewController::viewWillAppear(animated);
    BLClick::event(QStringLiteral("load_liveend"));
}

void BLFinishLiveViewController::setupViews()
{
    QWidget* root = view();
    const Metrics metrics = metricsForScreenHeight(platform::mainScreenBounds().height());

    auto* background = new platform::ImageView;
    background->setObjectName(QStringLiteral("bgImageView"));
    background->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    platform::addSubview(root, background);
    platform::Constraints::make(background).edges();
    m_bgImageView = background;

    auto* blur = new BLBlurView(1);
    blur->setBackgroundColor(Qt::transparent);
    platform::addSubview(root, blur);
    platform::Constraints::make(blur).edges();

    auto* close = new platform::Button;
    close->setObjectName(QStringLiteral("closeButton"));
    BLButton::setImageNormalNameSelectedName(close, QStringLiteral("icon_bro_connect_close_n"),
                                             QStringLiteral("icon_bro_connect_close_p"));
    BLControl::setEnlargeEdge(close, kCloseEnlarge);
    platform::addSubview(root, close);
    platform::Constraints::make(close).right(0).top(kFinishLiveCloseTop).size(kCloseSide, kCloseSide);
    BLControl::addActionHandler(close, [this](platform::Control*) {
        BLClick::event(QStringLiteral("click_liveend_close"));
        closeWithBlock();
    });

    auto* card = new platform::ImageView(platform::Image::named(QStringLiteral("icon_live_end_cpm")));
    card->setObjectName(QStringLiteral("cardView"));
    card->setProperty("capInsets", kCardCapInset);
    platform::addSubview(root, card);
    platform::Constraints::make(card).left(kCardSide).right(-kCardSide).centerY().height(metrics.cardHeight);

    auto* titleBlock = new platform::View;
    titleBlock->setObjectName(QStringLiteral("titleBlock"));
    platform::addSubview(root, titleBlock);
    platform::Constraints::make(titleBlock)
        .left(0)
        .right(0)
        .bottom(platform::topOf(card), -metrics.titleAboveCard)
        .height(kTipHeight + kTimeGap + kTimeHeight);
    auto* tip = BLLabel::labelWithFontSize(metrics.titleFontSize, Qt::white);
    tip->setObjectName(QStringLiteral("liveEndTipLabel"));
    tip->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(titleBlock, tip);
    platform::Constraints::make(tip).top(0).centerX().height(kTipHeight);
    m_liveEndTipLabel = tip;
    auto* time = BLLabel::labelWithFontSize(kTimeFontSize, Qt::white);
    time->setObjectName(QStringLiteral("countTimeLabel"));
    time->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(titleBlock, time);
    platform::Constraints::make(time).bottom(0).centerX().height(kTimeHeight);
    m_countTimeLabel = time;

    auto* head = new platform::ImageView;
    head->setObjectName(QStringLiteral("headImageView"));
    head->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    BLLiveCornerMask::apply(head, kHeadSide / 2);
    platform::addSubview(root, head);
    platform::Constraints::make(head)
        .centerX(platform::centerXOf(card))
        .top(platform::topOf(card), -kHeadOverlap)
        .size(kHeadSide, kHeadSide);
    m_headImageView = head;

    auto* name = BLLabel::labelWithFontSize(kFinishLiveNameFontSize, Qt::black);
    name->setObjectName(QStringLiteral("nameLabel"));
    platform::addSubview(root, name);
    platform::Constraints::make(name).centerX().top(platform::bottomOf(head), kFinishLiveNameGap);
    m_nameLabel = name;

    const char* captions[] = {"观众", "点赞", "钻石"};
    const char* names[] = {"audienceView", "praiseView", "diamondsView"};
    QPointer<BLInfoView>* fields[] = {&m_audienceView, &m_praiseView, &m_diamondsView};
    BLInfoView* previous = nullptr;
    for (int i = 0; i < 3; ++i) {
        auto* figure = new BLInfoView;
        figure->setObjectName(QString::fromUtf8(names[i]));
        figure->bottomLabel()->setText(BLLocalizedString(QString::fromUtf8(captions[i])));
        platform::addSubview(root, figure);
        auto make = platform::Constraints::make(figure);
        make.width(platform::widthOf(card), 1.0 / 3)
            .bottom(platform::bottomOf(card), -metrics.figuresAboveCardBottom)
            .height(kFigureHeight);
        if (previous)
            make.left(platform::rightOf(previous));
        else
            make.left(platform::leftOf(card));
        if (i < 2) {
            auto* line = new platform::View;
            line->setObjectName(QStringLiteral("figureSeparator"));
            line->setBackgroundColor(BLColors::kLine);
            platform::addSubview(root, line);
            platform::Constraints::make(line)
                .left(platform::rightOf(figure))
                .width(0.5)
                .centerY(platform::centerYOf(figure))
                .height(kFigureHeight - 10);
        }
        *fields[i] = figure;
        previous = figure;
    }

    auto makeButton = [&](const char* title, const char* objectName) {
        auto* button = new platform::Button;
        button->setObjectName(QString::fromUtf8(objectName));
        button->setTitle(BLLocalizedString(QString::fromUtf8(title)));
        button->setTitleFont(BLFont::fontOfSize(kButtonFontSize));
        button->setTitleColor(Qt::white, platform::Button::Normal);
        button->setTitleColor(BLColors::withAlpha(Qt::white, kPressedTitleAlpha), platform::Button::Highlighted);
        BLButton::setBackgroundImageNormalNameHighlightedName(button, QStringLiteral("icon_live_end_button_n"),
                                                              QStringLiteral("icon_live_end_button_p"));
        platform::addSubview(root, button);
        return button;
    };
    auto* shareButton = makeButton("分享给朋友", "shareButton");
    platform::Constraints::make(shareButton)
        .left(kFinishLiveButtonSide)
        .right(-kFinishLiveButtonSide)
        .top(platform::bottomOf(card), metrics.buttonsBelowCard)
        .height(kButtonHeight);
    BLControl::addActionHandler(shareButton, [this](platform::Control*) {
        BLClick::event(QStringLiteral("click_liveend_sharetofriend"));
        share();
    });
    auto* backButton = makeButton("返回首页", "backToIndexButton");
    platform::Constraints::make(backButton)
        .left(kFinishLiveButtonSide)
        .right(-kFinishLiveButtonSide)
        .top(platform::bottomOf(shareButton), kButtonGap)
        .height(kButtonHeight);
    BLControl::addActionHandler(backButton, [this](platform::Control*) {
        BLClick::event(QStringLiteral("click_liveend_backtoindex"));
        closeWithBlock();
    });
}

void BLFinishLiveViewController::setupDataForView()
{
    if (QThread::currentThread() != thread()) {
        QPointer<BLFinishLiveViewController> self(this);
        return platform::dispatch::mainAsync([self] {
            if (self)
                self->setupDataForView();
        });
    }
    if (!m_countTimeLabel)
        return;
    m_countTimeLabel->setText(m_liveEnd.liveTimeString());
    m_liveEndTipLabel->setText(BLLocalizedString(QString::fromUtf8(m_room.isAnthor() ? kHostTip : kListenerTip)));
    m_audienceView->topLabel()->setText(BLString::stringWithCount(m_liveEnd.joinedUserCount()));
    m_praiseView->topLabel()->setText(BLString::stringWithCount(m_liveEnd.praiseCount()));
    m_diamondsView->topLabel()->setText(BLString::stringWithCount(m_liveEnd.diamonds()));
}

void BLFinishLiveViewController::queryRoom()
{
    auto* service = new BLLiveService(this);
    service->queryRoomWithID(m_room.roomID(), [this](const BLAnswer<BLRoom>& answer) {
        if (!answer.succeeded() || !answer.value)
            return;
        m_room = *answer.value;
        setupDataForView();
    });
}

void BLFinishLiveViewController::share()
{
    BLLiveShare::showSocialViewWithMessage(this, {m_user.headImageURL(), m_room.title(), m_room.desc(), m_room.roomID()});
}

void BLFinishLiveViewController::closeWithBlock()
{
    closeScreen(m_isPush, m_closeBlock);
}
