/*
 * Shows a user's profile page as a table: a header made of the avatar, name, sex icon and
 * introduction, a strip of counts, and a live bar, with the user's lives paged in below and an
 * empty footer when there are none. Each appearance refetches the profile into m_user, and the
 * header and count strip are then rebuilt from it. While the page is shown, a sign-in notification
 * triggers the same fetch. BLPagedList drives the live list through fetchPage, which returns the
 * service's request id so a page load can be stopped. A tapped row opens its room through a
 * replaceable opener, and a count button pushes its friend or wallet page.
 */
#include "BLUI/Profile/BLUserViewController.h"

#include "BLBusiness/Pay/BLBalanceAnswer.h"
#include "BLBusiness/Services/BLLiveListService.h"
#include "BLBusiness/Services/BLMeService.h"
#include "BLCore/BLClick.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLCore/NSString+BL.h"
#include "BLCore/UIFont+BL.h"
#include "BLCore/UIImage+BL.h"
#include "BLUI/Common/BLColorImage.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLTableTarget.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Live/BLLiveViewController.h"
#include "BLUI/Common/BLFormatText.h"
#include "BLUI/Profile/BLFriendViewController.h"
#include "BLUI/Shell/BLJumpUtil.h"
#include "BLUI/Shell/BLLoginViewController.h"
#include "BLUI/Wallet/BLChargeViewController.h"
#include "BLUI/Wallet/BLDiamondViewController.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Refresh.h"

#include <QRegion>

#include <algorithm>

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    // The avatar is a square of this side, and a corner radius of half the side makes it round.
    double avatarSide = 80;
    double nameMargin = 33;     // the name's widest leaves this on each side
    double sexIconGap = 3;      // between the name and the sex icon
    double sexIconSide = 15;
    double sexIconInset = 24;   // the sex icon's right edge inside the block, at least
    // The strip is 70.5 points high: a 0.5 rule on top, then 70-point buttons. A separator runs
    // from 8.5 to 63.5, leaving 7 points below it.
    double countButtonHeight = 70;
    double separatorHeight = 55;
} kUserStyle;

// The router, with a fresh look-up of the room.
void openThroughRouter(const BLRoom& room, const std::optional<BLUser>& host, bool paid,
                       std::function<void()> closeBlock, std::function<void(const QString&)> failure)
{
    BLJumpUtil::jumpLiveRoom(room, host, paid, std::move(closeBlock), true, std::move(failure));
}

// A function-local static, so one opener is shared by every user page and replacing it affects all
// of them.
BLUserViewController::LiveRoomOpener& opener()
{
    static BLUserViewController::LiveRoomOpener current = openThroughRouter;
    return current;
}

// Only adds the rule to its parent. Each caller gives it its own constraints.
platform::View* newRule(QWidget* parent)
{
    auto* rule = new platform::View;
    rule->setBackgroundColor(BLColors::kBackground);
    platform::addSubview(parent, rule);
    return rule;
}

} // namespace

// The paged list loads pages through fetchPage and cancels them by request id on the live service.
// It shows no toast for an empty next page or a failed pull-up, and it hides the footer once no
// more data remains.
BLUserViewController::BLUserViewController()
    : m_liveService(new BLLiveListService(this))
    , m_meService(new BLMeService(this))
    , m_pagedList([this](BLPagedList::Pull pull, BLPagedList::Done done) { return fetchPage(pull, std::move(done)); },
                  [this](const QString& requestId) { m_liveService->stopRequestWithRequestId(requestId); },
                  BLPagedList::Rules{.toastsNoMoreData = false, .toastsPullUpFailure = false,
                                     .noMoreHidesFooter = true})
{
}

// The token is usually cleared already by viewWillDisappear. This covers a page destroyed while
// still observing.
BLUserViewController::~BLUserViewController()
{
    if (m_loginObserver)
        platform::NotificationCenter::defaultCenter().removeObserver(m_loginObserver);
}

// An empty function puts the router back, so opener() never holds an empty callable.
void BLUserViewController::setLiveRoomOpener(LiveRoomOpener liveRoomOpener)
{
    opener() = liveRoomOpener ? std::move(liveRoomOpener) : LiveRoomOpener(openThroughRouter);
}

BLUserViewController::LiveRoomOpener BLUserViewController::liveRoomOpener()
{
    return opener();
}

void BLUserViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    setupTableTarget();
    setupTableView(platform::TableView::Style::Plain);
    tableView()->setBackgroundColor(Qt::white);
    // Under the transparent bar: the header starts at the screen's top.
    platform::Constraints::make(tableView()).top(0);
    // Constraints are applied before the header is measured, so its fitted height is computed from
    // settled widths.
    platform::layoutIfNeeded(view());
    if (QWidget* header = tableHeaderView()) {
        // The header gets the screen's width and zero height, and resizeTableViewHeader then fits
        // the height to its content.
        platform::setFrame(header, QRectF(0, 0, platform::mainScreenBounds().width(), 0));
        tableView()->setTableHeaderView(header);
        resizeTableViewHeader();
    }
    QPointer<BLUserViewController> self(this);
    // The guarded pointer makes a pull-up that fires after the page is destroyed do nothing.
    auto* footer = platform::RefreshComponent::create<platform::RefreshBackFooter>([self] {
        if (self)
            self->fetchDataForDragUp();
    });
    footer->setObjectName(QStringLiteral("refreshFooter"));
    platform::setRefreshFooter(tableView(), footer);
    m_footer = footer;
    m_pagedList.attach(tableView());
}

void BLUserViewController::viewWillAppear(bool animated)
{
    BLViewController::viewWillAppear(animated);
    // The profile is fetched on every appearance, so counts changed on a pushed page show on
    // return.
    fetchUserInfo();
    BLClick::event(QStringLiteral("load_myresume"));
    // The observer lives only while the page is shown, because viewWillDisappear drops it. A
    // sign-in while the page is off-screen is covered by the fetch on the next appearance.
    if (!m_loginObserver) {
        QPointer<BLUserViewController> self(this);
        m_loginObserver = platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(BLLoginViewController::kBLLoginSuccessedNotificationKey), [self](const auto&) {
                if (self)
                    self->updateWallet();
            });
    }
}

void BLUserViewController::viewWillDisappear(bool animated)
{
    BLViewController::viewWillDisappear(animated);
    if (m_loginObserver)
        platform::NotificationCenter::defaultCenter().removeObserver(std::exchange(m_loginObserver, 0));
}

double BLUserViewController::navigationAlphaForOffset(double offset)
{
    // An offset of half kNavigationFadeDistance gives 0.5. Negative offsets from a pull-down give
    // 0, and any offset beyond the distance gives 1.
    return std::clamp(offset / kNavigationFadeDistance, 0.0, 1.0);
}

// ---- Header blocks --------------------------------------------------------

QWidget* BLUserViewController::userInfoView()
{
    // The avatar pins the block's top and the summary its bottom, so the block's height follows
    // the summary's number of lines.
    auto* block = new platform::View;
    block->setObjectName(QStringLiteral("userInfoView"));
    const double screenWidth = platform::mainScreenBounds().width();

    auto* avatar = new platform::ImageView(platform::Image::named(QStringLiteral("pic_default")));
    avatar->setObjectName(QStringLiteral("avatarImageView"));
    avatar->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    avatar->setCornerRadius(kUserStyle.avatarSide / 2);
    platform::addSubview(block, avatar);
    platform::Constraints::make(avatar).centerX().top(0).size(kUserStyle.avatarSide, kUserStyle.avatarSide);
    m_avatarImageView = avatar;

    auto* vip = new platform::ImageView(platform::Image::named(QStringLiteral("icon_me_v")));
    vip->setObjectName(QStringLiteral("vipImageView"));
    vip->setHidden(true);
    platform::addSubview(block, vip);
    platform::Constraints::make(vip).right(platform::rightOf(avatar)).bottom(platform::bottomOf(avatar));
    m_vipImageView = vip;

    auto* name = BLLabel::labelWithFontSize(16, BLColors::kText);
    name->setObjectName(QStringLiteral("nameLabel"));
    name->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(block, name);
    // The zero width is a placeholder. setupUserInfo replaces it with the measured name width once
    // the name is known.
    platform::Constraints::make(name).centerX().top(platform::bottomOf(avatar), 7).width(0);
    m_nameLabel = name;

    auto* sex = new platform::ImageView;
    sex->setObjectName(QStringLiteral("sexImageView"));
    sex->setHidden(true);
    platform::addSubview(block, sex);
    // The icon sits sexIconGap to the right of the name, with its centre one point above the
    // name's centre.
    platform::Constraints::make(sex).left(platform::rightOf(name), kUserStyle.sexIconGap)
        .centerY(platform::centerYOf(name), -1)
        .size(kUserStyle.sexIconSide, kUserStyle.sexIconSide);
    m_sexImageView = sex;

    auto* summary = BLLabel::labelWithFontSize(12, BLColors::kTextSecondary);
    summary->setObjectName(QStringLiteral("summaryLabel"));
    summary->setTextAlignment(Qt::AlignHCenter);
    summary->setNumberOfLines(0);
    // 100 matches the 50-point insets on both sides, so wrapped lines are measured at the width
    // they get.
    summary->setPreferredMaxLayoutWidth(screenWidth - 100);
    platform::addSubview(block, summary);
    platform::Constraints::make(summary).left(50).right(-50).top(platform::bottomOf(name), 10).bottom(0);
    m_summaryLabel = summary;
    return block;
}

// The title label's name is the button's name plus "TitleLabel". setupStatisticInfo finds the
// label by that name, so the two must stay in step. A disabled button gets no tap handler.
platform::Button* BLUserViewController::newCountButton(const char* name, bool enabled)
{
    auto* button = new platform::Button;
    button->setObjectName(QString::fromLatin1(name));
    button->setBackgroundImage(BLColorImage::onePixel(Qt::transparent), platform::Button::Normal);
    button->setBackgroundImage(BLColorImage::onePixel(BLColors::kPressedBackground), platform::Button::Highlighted);
    button->setEnabled(enabled);
    auto* title = new platform::AttributedLabel;
    title->setObjectName(button->objectName() + QStringLiteral("TitleLabel"));
    title->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(button, title);
    platform::Constraints::make(title).edges();
    if (enabled)
        BLControl::addActionHandler(button, [this](platform::Control* tapped) {
            openCountPage(static_cast<platform::Button*>(tapped));
        });
    return button;
}

QWidget* BLUserViewController::statisticInfoView(bool own)
{
    auto* strip = new platform::View;
    strip->setObjectName(QStringLiteral("statisticInfoView"));
    const double width = platform::mainScreenBounds().width();
    // The own page adds a gold button. On a 375-point screen with four buttons, each is 93.75 wide
    // and separators stand at 93.75, 187.5 and 281.25.
    const int count = own ? 4 : 3;
    const double buttonWidth = width / count;

    auto* rule = newRule(strip);
    platform::Constraints::make(rule).left().right().top(0).height(0.5);
    for (int i = 1; i < count; ++i) {
        auto* separator = newRule(strip);
        platform::Constraints::make(separator).left(buttonWidth * i).top(8.5).size(0.5, kUserStyle.separatorHeight);
    }

    QList<platform::Button*> buttons;
    // Left to right the order is follow, fans, (gold), diamond. Only the own page gets working
    // buttons, and gold exists only there.
    buttons << (m_followButton = newCountButton("followButton", own));
    buttons << (m_fanButton = newCountButton("fanButton", own));
    if (own)
        buttons << (m_glodButton = newCountButton("glodButton", true));
    buttons << (m_diamondButton = newCountButton("diamondButton", own));
    for (int i = 0; i < buttons.size(); ++i) {
        platform::addSubview(strip, buttons.at(i));
        // Each button after the first starts 0.5 past its separator and is 0.5 narrower. For
        // example, i = 1 starts at 94.25, is 93.25 wide and ends at 187.5, where the next
        // separator begins.
        platform::Constraints::make(buttons.at(i)).left(i == 0 ? 0 : buttonWidth * i + 0.5).top(0.5)
            .size(i == 0 ? buttonWidth : buttonWidth - 0.5, kUserStyle.countButtonHeight).bottom(0);
    }
    return strip;
}

QWidget* BLUserViewController::liveView()
{
    auto* bar = new platform::View;
    bar->setObjectName(QStringLiteral("liveView"));
    bar->setBackgroundColor(BLColors::kBackground);
    auto* band = new platform::View;
    band->setBackgroundColor(Qt::white);
    platform::addSubview(bar, band);
    // The white band leaves the top 10 points of the bar in background colour as a gap above the
    // live title.
    platform::Constraints::make(band).left().right().top(10).height(kLiveViewHeight - 10).bottom(0);
    auto* label = new platform::AttributedLabel;
    label->setObjectName(QStringLiteral("liveLabel"));
    platform::addSubview(band, label);
    platform::Constraints::make(label).left(12).right(-12).centerY().height(22);
    m_liveLabel = label;
    return bar;
}

QWidget* BLUserViewController::emptyView(bool own)
{
    // One for the page's life: every reload that finds no lives shows it
    // again.
    if (m_emptyView)
        return m_emptyView;
    // The own flag only matters on the first call, since later calls return the cached view with
    // its first text.
    auto* empty = new platform::View;
    m_emptyView = empty;
    empty->setObjectName(QStringLiteral("emptyView"));
    empty->setBackgroundColor(Qt::white);
    // The view is given a fixed frame because it is used as the table footer, which takes its
    // height from the frame.
    platform::setFrame(empty, QRectF(0, 0, platform::mainScreenBounds().width(), kEmptyViewHeight));
    auto* image = new platform::ImageView(platform::Image::named(QStringLiteral("pic_me_kong")));
    image->setObjectName(QStringLiteral("emptyImageView"));
    platform::addSubview(empty, image);
    platform::Constraints::make(image).centerX().top(70);
    auto* text = BLLabel::labelWithText(BLFormatText::localized(own ? kOwnNoLives : kOtherNoLives), 14, BLColors::kTextSecondary);
    text->setObjectName(QStringLiteral("emptyLabel"));
    text->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(empty, text);
    platform::Constraints::make(text).centerX().top(platform::bottomOf(image), 12);
    return empty;
}

// ---- Profile --------------------------------------------------------------

void BLUserViewController::fetchUserInfo()
{
    // The balance moment is read before the request leaves, so BLBalanceAnswer can tell whether a
    // charge landed while the request was in flight.
    const BLBalanceAnswer::Moment sent = BLBalanceAnswer::readSent();
    m_meService->fetchUserInfoWithUser(m_uid, [this, asked = m_uid, sent](const BLAnswer<BLUser>& answer) {
        // The page shows another user since it asked (the own tab after a
        // sign-in): the answer is not that user's profile.
        if (!answer.succeeded() || !answer.value || asked != m_uid)
            return;
        // A charge credited since the read went out brought newer gold.
        m_user = BLBalanceAnswer::taken(m_user, *answer.value, sent);
        // The header is rebuilt first, then the count strip, both from the merged user.
        setupUserInfo();
        setupStatisticInfo();
    });
}

void BLUserViewController::setupUserInfo()
{
    // Nothing is done until both a profile and the built header exist. A profile that arrives
    // earlier is applied when the header is set up.
    if (!m_user || !m_nameLabel)
        return;
    const BLUser& user = *m_user;
    platform::setImageWithURL(m_avatarImageView, user.headImageURL(),
                              platform::Image::named(QStringLiteral("pic_default")));
    m_vipImageView->setHidden(!user.isAnchor());
    m_nameLabel->setText(user.name());
    // The name is centred: a shown sex icon keeps its right edge
    // sexIconInset inside the block by narrowing the widest name.
    const double screenWidth = platform::mainScreenBounds().width();
    const double iconReach = kUserStyle.sexIconInset + kUserStyle.sexIconGap + kUserStyle.sexIconSide;
    // On a 375-point screen the margins allow 309. With a sex icon, iconReach is 24 + 3 + 15 = 42,
    // allowing 375 − 84 = 291. A centred 291-wide name then ends at 333, and its icon ends at 351,
    // which is 24 inside the edge.
    const double maxNameWidth = std::min(screenWidth - 2 * kUserStyle.nameMargin,
                                         user.sex() == 0 ? screenWidth : screenWidth - 2 * iconReach);
    // Short names keep their own width, so the icon stays next to the text.
    platform::Constraints::make(m_nameLabel).width(std::min<double>(m_nameLabel->sizeHint().width(), maxNameWidth));
    if (user.sex() == 0) {
        m_sexImageView->setHidden(true);
    } else {
        // Sex 1 shows the men icon, and any other non-zero value shows the women icon.
        m_sexImageView->setImageNamed(user.sex() == 1 ? QStringLiteral("icon_me_men_n")
                                                      : QStringLiteral("icon_me_women_n"));
        m_sexImageView->setHidden(false);
    }
    // An empty introduction shows the localized placeholder text instead.
    m_summaryLabel->setText(user.introduction().isEmpty() ? BLFormatText::localized(kEmptyIntroduction) : user.introduction());
    resizeTableViewHeader();
}

void BLUserViewController::setupStatisticInfo()
{
    if (!m_user)
        return;
    // Without statistics the counts come from a default-constructed BLStatisticInfo.
    const BLStatisticInfo info = m_user->statisticInfo().value_or(BLStatisticInfo());
    // Null buttons are skipped. For example, gold has no button on another user's page, and no
    // button exists before the header is built.
    const auto setCount = [](platform::Button* button, qint64 count, const char* title) {
        if (!button)
            return;
        if (auto* label = button->findChild<platform::AttributedLabel*>(button->objectName() + QStringLiteral("TitleLabel")))
            label->setAttributedText(attributedStringWith(BLString::stringWithCount(count), BLFormatText::localized(title)));
    };
    setCount(m_followButton, info.follow(), "关注");
    setCount(m_fanButton, info.fans(), "粉丝");
    setCount(m_diamondButton, info.diamond(), "钻石");
    setCount(m_glodButton, info.gold(), "金币");
}

void BLUserViewController::setupLiveTitle(const QString& text)
{
    if (!m_user || !m_liveLabel)
        return;
    const qint64 rooms = m_user->statisticInfo().value_or(BLStatisticInfo()).room();
    m_liveLabel->setAttributedText(
        attributedStringStringFormat(QStringLiteral("%@ %@"), text, QString::number(rooms)));
}

platform::AttributedString BLUserViewController::attributedStringWith(const QString& countText, const QString& title)
{
    platform::AttributedString text(BLFormatText::filled(QStringLiteral("%@\n%@"), {countText, title}),
                                    BLFont::fontOfSize(16), BLColors::kText);
    // The title starts after the count and the newline. For count "12" the string is "12\n" plus
    // the title, so the title's 12-point font and secondary colour start at index 3.
    text.setFont(int(countText.size()) + 1, int(title.size()), BLFont::fontOfSize(12));
    text.setColor(int(countText.size()) + 1, int(title.size()), BLColors::kTextSecondary);
    return text;
}

platform::AttributedString BLUserViewController::attributedStringStringFormat(const QString& format,
                                                                              const QString& countText,
                                                                              const QString& title)
{
    platform::AttributedString text(BLFormatText::filled(format, {countText, title}), BLFont::fontOfSize(16),
                                    BLColors::kText);
    // The secondary colour covers the last part, which is the room count. For a 4-unit text and
    // rooms 12, the 7-unit string is recoloured from index 5 for 2 units.
    text.setColor(int(text.string().size() - title.size()), int(title.size()), BLColors::kTextSecondary);
    return text;
}

void BLUserViewController::updateWallet()
{
    // The wallet is refreshed by refetching the whole profile, so gold and diamond counts come
    // from the same answer as the header.
    fetchUserInfo();
}

// ---- Lives ----------------------------------------------------------------

void BLUserViewController::fetchDataForPullDown(bool own)
{
    // This flag is stored for the empty view's text, which is chosen when a first page comes back
    // empty.
    m_ownLives = own;
    m_pagedList.pullDown();
}

void BLUserViewController::fetchDataForDragUp()
{
    m_pagedList.pullUp();
}

QString BLUserViewController::fetchPage(BLPagedList::Pull pull, BLPagedList::Done done)
{
    // A pull-down loads the first page and replaces the table. A pull-up appends the next page to
    // it.
    const bool firstPage = pull == BLPagedList::Pull::Down;
    auto answered = [this, firstPage, done](const BLLiveListService::ListAnswer& answer) {
        const bool success = answer.succeeded();
        // An answer without a value counts as an empty page.
        const QList<BLRoom> lives = answer.value ? answer.value->items : QList<BLRoom>();
        const auto reload = [this](const BLTableData& data) { reloadTableViewNormal(data); };
        if (success && firstPage) {
            m_tableViewModel.resetTableData(lives, m_user, reload);
            // Only the first page decides the empty footer. A later empty page leaves the rows
            // already shown in place.
            showEmptyView(lives.isEmpty());
        } else if (success) {
            m_tableViewModel.addToTableData(lives, m_user, reload);
        }
        // A failed answer leaves the table untouched. The paged list still learns of the failure,
        // its message and whether more pages remain.
        done(BLPagedList::Page{success, answer.message, lives.isEmpty(), answer.value && answer.value->noMore});
    };
    // The returned request id is what the paged list passes to stopRequestWithRequestId to cancel
    // the load.
    if (firstPage)
        return m_liveService->fetchDataForPullDownWithUID(m_uid, true, std::move(answered));
    return m_liveService->fetchDataForDragUpWithCallback(std::move(answered));
}

void BLUserViewController::showEmptyView(bool shown)
{
    // With lives present, the footer is removed so no empty picture sits under the rows.
    tableView()->setTableFooterView(shown ? emptyView(m_ownLives) : nullptr);
}

platform::TableViewCell* BLUserViewController::cellForRowAtIndexPath(platform::TableView* tableView,
                                                                    const platform::IndexPath& indexPath)
{
    // Cells are reused: a page of 200 lives keeps cells (and live icon
    // animations) for the rows on screen only.
    auto* cell = BLBaseTableViewCell::loadCellFromCode4TableView<BLLiveListTableViewCell>(tableView);
    cell->setupCell(std::dynamic_pointer_cast<BLLiveListRowNode>(tableTarget()->rowNodeAtIndexPath(indexPath)),
                    cellLongPressAction());
    return cell;
}

void BLUserViewController::didSelectRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath)
{
    const auto node = std::dynamic_pointer_cast<BLLiveListRowNode>(tableTarget()->rowNodeAtIndexPath(indexPath));
    // Rows whose node is not a live row do nothing when tapped.
    if (!node)
        return;
    const BLRoom room = node->room();
    goLiveRoom(room);
    startLiveRoomPage(room);
}

void BLUserViewController::scrollViewDidScroll(platform::ScrollView* scrollView)
{
    // The same alpha fades the bar's background and its title in as the header scrolls away.
    const double alpha = navigationAlphaForOffset(scrollView->contentOffset().y());
    setupNavigationBackgroundAlpha(alpha);
    setupNavigationTitleAlpha(alpha);
}

void BLUserViewController::goLiveRoom(const BLRoom& room)
{
    platform::NavigationController* navigation = navigationController();
    if (navigation) {
        // The stack is searched from the bottom for the first live screen. If it shows the same
        // room, the stack pops back to it and nothing new is opened.
        for (platform::ViewController* controller : navigation->viewControllers()) {
            auto* live = qobject_cast<BLLiveViewController*>(controller);
            if (!live)
                continue;
            if (live->room().roomID() == room.roomID()) {
                navigation->popToViewController(live, true);
                return;
            }
            // A screen of another room is stale: it leaves its room before
            // the new one opens.
            live->removeSDKDelegate();
            // The stale live screen is removed without animation, and only the first one found is
            // handled.
            QList<platform::ViewController*> others = navigation->viewControllers();
            others.removeAll(live);
            navigation->setViewControllers(others, false);
            break;
        }
    }
    QPointer<BLUserViewController> self(this);
    // The close block pops back to this page if the page still exists. A failure is shown as a
    // toast with its message.
    opener()(
        room, m_user, room.isPaid(),
        [self] {
            if (self && self->navigationController())
                self->navigationController()->popToViewController(self, true);
        },
        [](const QString& message) { BLToast::showToast(message); });
}

// ---- Count pages ----------------------------------------------------------

void BLUserViewController::openCountPage(platform::Button* button)
{
    // The wallet pages load the balance themselves: the profile's counts
    // may be older than the wallet.
    if (button == m_followButton || button == m_fanButton) {
        const bool followList = button == m_followButton;
        // The same friend page serves both lists, and the flag selects following or fans.
        startFrendListPageIsFollowList(followList);
        showPage(new BLFriendViewController(followList));
    } else if (button == m_glodButton) {
        startGoldPage();
        showPage(new BLChargeViewController);
    } else if (button == m_diamondButton) {
        startDiamondPage();
        showPage(new BLDiamondViewController);
    }
}

// Without a navigation controller the page is deleted, since nothing else would own it.
void BLUserViewController::showPage(platform::ViewController* page)
{
    if (navigationController())
        navigationController()->pushViewController(page, true);
    else
        delete page;
}
