/*
 * Builds the room's top bar in one of two forms, chosen once from the room state when it is
 * constructed. Before the start it shows a title, a count line and an introduction link; while
 * live it shows the same title and count with an avatar strip to their right. Link taps and
 * strip-avatar taps, the latter through the private StripTaps adapter, end in goToDetail and
 * headImageTapped. These call the delegate only if it still exists and answers. A static title
 * width, set by each constructor before the title is laid out, is shared by every bar.
 */
#include "BLUI/Live/BLLiveTopInfoView.h"

#include "BLCore/BLLocalization.h"
#include "BLUI/Common/BLColors.h"
#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Live/BLLiveOnlineUsers.h"
#include "BLUI/Live/BLLiveViewController.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Label.h"

namespace {

// The look: sizes and gaps in points, font sizes and the texts shown. The
// texts are white, the numbers and the link in the highlight yellow.
constexpr struct {
    double inset = 10;
    double titleHeight = 25;
    double countHeight = 20;
    double linkGap = 5;
    double titleFontSize = 16;
    double smallFontSize = 12;
    const char* linkTitle = "查看直播介绍>>";
    const char* free = "免费";
    const char* boughtSuffix = "人已购买";
    const char* listeningSuffix = "人在听";
} kLiveTopInfoViewStyle;

} // namespace

// The value titleWidth() reports before any bar has been built.
double BLLiveTopInfoView::s_titleWidth = BLLiveTopInfoView::kTitleWidthBeforeStart;

// The strip reports taps on its avatars here; the bar passes them on.
class BLLiveTopInfoView::StripTaps final : public BLLiveOnlineUsersDelegate {
public:
    // Holds the bar by reference; the bar owns this object through m_stripTaps, so it lives no
    // longer than the bar.
    explicit StripTaps(BLLiveTopInfoView& bar) : m_bar(bar) {}
    void clickHeadImageWithUser(const BLUser& user) override { m_bar.headImageTapped(user); }

private:
    BLLiveTopInfoView& m_bar;
};

BLLiveTopInfoView::BLLiveTopInfoView(const BLRoom& room, QWidget* parent)
    : platform::View(parent), m_room(room), m_stripTaps(std::make_unique<StripTaps>(*this))
{
    setObjectName(QStringLiteral("BLLiveTopInfoView"));
    // The form is fixed here; later changes to the room's state do not rebuild the bar.
    const bool live = m_room.roomState() == BLRoom::Living;
    // Must come before buildCommonViews, which reads it as the title's width.
    s_titleWidth = live ? kTitleWidthLive : kTitleWidthBeforeStart;
    buildCommonViews();
    if (live) {
        setBackgroundColor(Qt::transparent);
        buildStrip();
    } else {
        buildLinkButton();
    }
}

BLLiveTopInfoView::~BLLiveTopInfoView()
{
    // The strip holds a raw pointer to m_stripTaps, which goes with this bar's members. Clearing
    // it keeps the strip from pointing at a destroyed adapter while it may still exist.
    if (m_strip)
        m_strip->setDelegate(nullptr);
}

void BLLiveTopInfoView::buildCommonViews()
{
    auto* title = BLLabel::labelWithText(m_room.title(), kLiveTopInfoViewStyle.titleFontSize, Qt::white);
    title->setObjectName(QStringLiteral("themeLabel"));
    platform::addSubview(this, title);
    platform::Constraints::make(title)
        .left(kLiveTopInfoViewStyle.inset)
        .top(0)
        .size(s_titleWidth, kLiveTopInfoViewStyle.titleHeight);
    m_themeLabel = title;

    auto* count = new platform::AttributedLabel;
    count->setObjectName(QStringLiteral("numberLabel"));
    platform::addSubview(this, count);
    // No width is set: the label takes its text's width, and the link is pinned 5 points to the
    // right of it.
    platform::Constraints::make(count)
        .left(kLiveTopInfoViewStyle.inset)
        .top(platform::bottomOf(title))
        .height(kLiveTopInfoViewStyle.countHeight);
    m_numberLabel = count;
    // Fills the count line at once, so it never shows empty before the first update.
    updateOnlineNumber(0);
}

void BLLiveTopInfoView::buildLinkButton()
{
    auto* link = new platform::Button;
    link->setObjectName(QStringLiteral("goToDetailButton"));
    link->setTitle(BLLocalizedString(kLiveTopInfoViewStyle.linkTitle));
    link->setTitleFont(BLFont::fontOfSize(kLiveTopInfoViewStyle.smallFontSize));
    link->setTitleColor(BLColors::kHighlight);
    platform::addSubview(this, link);
    platform::Constraints::make(link)
        .left(platform::rightOf(m_numberLabel), kLiveTopInfoViewStyle.linkGap)
        .top(platform::topOf(m_numberLabel))
        .height(platform::heightOf(m_numberLabel))
        .width(kLinkWidth);
    // The link's handler may run after the bar is gone; the guarded pointer then turns the tap
    // into nothing.
    QPointer<BLLiveTopInfoView> self(this);
    BLControl::addActionHandler(link, [self](platform::Control*) {
        if (self)
            self->goToDetail();
    });
}

void BLLiveTopInfoView::buildStrip()
{
    auto* strip = new BLLiveOnlineUsers;
    strip->setDelegate(m_stripTaps.get());
    platform::addSubview(this, strip);
    platform::Constraints::make(strip).left(kStripLeft).top(0).right(0).height(kStripHeight);
    // Along a one-row sideways strip the gap between avatars is the layout's
    // line spacing: make it the item spacing too, so they sit 5 apart.
    platform::CollectionViewFlowLayout layout = strip->collectionView()->collectionViewLayout();
    layout.minimumLineSpacing = layout.minimumInteritemSpacing;
    strip->collectionView()->setCollectionViewLayout(layout);
    m_strip = strip;
}

bool BLLiveTopInfoView::isLiveForm() const
{
    // Only the live form builds a strip, so its presence tells the form.
    return m_strip != nullptr;
}

platform::CollectionView* BLLiveTopInfoView::collectionView() const
{
    return m_strip ? m_strip->collectionView() : nullptr;
}

BLLiveViewController* BLLiveTopInfoView::superVC() const
{
    return m_superVC;
}

void BLLiveTopInfoView::setSuperVC(BLLiveViewController* screen)
{
    m_superVC = screen;
    // Before the start there is no strip, and the screen is only stored.
    if (m_strip)
        m_strip->setSuperVC(screen);
}

void BLLiveTopInfoView::updateOnlineNumber(qint64 number)
{
    // The label is created in buildCommonViews; this guard covers a call after it has gone.
    if (!m_numberLabel)
        return;
    const QFont font = BLFont::fontOfSize(kLiveTopInfoViewStyle.smallFontSize);
    const bool notStarted = m_room.roomState() == BLRoom::NotStarted;
    const bool free = m_room.price() == 0;
    // The count is ignored only for a free live that has not started, which shows the free text
    // alone.
    if (notStarted && free) {
        const QString freeText = BLLocalizedString(kLiveTopInfoViewStyle.free);
        m_numberLabel->setAttributedText(platform::AttributedString(freeText, font, Qt::white));
    } else {
        const QString digits = QString::number(number);
        // A priced live that has not started shows the buyers. Any other state, live or not, shows
        // the listeners.
        const char* suffixText = notStarted ? kLiveTopInfoViewStyle.boughtSuffix : kLiveTopInfoViewStyle.listeningSuffix;
        const QString suffix = BLLocalizedString(suffixText);
        platform::AttributedString text(digits + suffix, font, Qt::white);
        // Only the digits are highlighted. For 128, characters 0 to 3 turn yellow and the suffix
        // stays white.
        text.setColor(0, int(digits.size()), BLColors::kHighlight);
        m_numberLabel->setAttributedText(text);
    }
}

void BLLiveTopInfoView::updateOnlineUsers(const QList<BLUser>& users)
{
    // Kept even before the start, when there is no strip, so userArray() always returns the last
    // list given.
    m_userArray = users;
    if (m_strip)
        m_strip->updateOnlineUsers(users);
}

void BLLiveTopInfoView::goToDetail()
{
    auto* delegate = m_delegate.get();
    if (delegate && delegate->answersClickGoToDetail())
        delegate->clickGoToDetail();
}

void BLLiveTopInfoView::headImageTapped(const BLUser& user)
{
    auto* delegate = m_delegate.get();
    if (delegate && delegate->answersClickHeadImage())
        delegate->clickHeadImageWithUser(user);
}
