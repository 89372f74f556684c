/*
 * Shows the room's users as a sideways row of square avatars in a collection view that reads from
 * m_userArray. The nested Source answers the view's data and delegate calls by reading the strip's
 * list and calling back into the strip. Taps go through userTapped to the weakly held delegate.
 * Drags switch the room screen's page scroll off and on through setPageScrollEnabled. Each new
 * list replaces the old one and reloads the whole view.
 */
#include "BLUI/Live/BLLiveOnlineUsers.h"

#include "BLUI/Live/BLLiveHeadImageCell.h"
#include "BLUI/Live/BLLiveViewController.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace {

// The look: the picture shown until a user's own has come.
constexpr struct {
    const char* avatarPlaceholder = "pic_default";
} kLiveOnlineUsersStyle;

} // namespace

// The collection's source and delegate; the strip decides.
class BLLiveOnlineUsers::Source final : public platform::CollectionViewDataSource,
                                        public platform::CollectionViewDelegate {
public:
    explicit Source(BLLiveOnlineUsers& strip) : m_strip(strip) {}

    // The count is read live from the list, so any change to it needs the reloadData call in
    // setUserArray.
    int numberOfItemsInSection(platform::CollectionView*, int) override { return int(m_strip.m_userArray.size()); }
    platform::CollectionViewCell* cellForItemAtIndexPath(platform::CollectionView* view,
                                                         const platform::IndexPath& path) override
    {
        // The static_cast holds because the constructor registers this identifier with a factory
        // that only makes BLLiveHeadImageCell.
        auto* cell = static_cast<BLLiveHeadImageCell*>(
            view->dequeueReusableCellWithReuseIdentifier(QString::fromLatin1(kCellIdentifier), path));
        // Reused cells are handed the new row's URL each time. The placeholder shows until that
        // picture arrives.
        platform::setImageWithURL(cell->headImage(), m_strip.m_userArray.at(path.row).headImageURL(),
                                  platform::Image::named(QString::fromLatin1(kLiveOnlineUsersStyle.avatarPlaceholder)));
        return cell;
    }
    QSizeF sizeForItemAtIndexPath(platform::CollectionView*, const platform::IndexPath&) override
    {
        return QSizeF(kAvatarSide, kAvatarSide);
    }
    void didSelectItemAtIndexPath(platform::CollectionView* view, const platform::IndexPath& path) override
    {
        // Deselecting at once keeps no avatar marked as selected after a tap.
        view->deselectItemAtIndexPath(path, false);
        m_strip.userTapped(path.row);
    }
    void scrollViewDidScroll(platform::ScrollView* view) override
    {
        // Only finger-driven or decelerating motion locks the page; a scroll made from code does
        // not.
        if (view->isDragging() || view->isDecelerating())
            m_strip.setPageScrollEnabled(false);
    }
    void scrollViewWillBeginDecelerating(platform::ScrollView*) override { m_strip.setPageScrollEnabled(false); }
    void scrollViewWillBeginDragging(platform::ScrollView*) override { m_strip.setPageScrollEnabled(false); }
    // Lifting the finger unlocks the page. If the strip then glides, WillBeginDecelerating and
    // DidScroll lock it again until DidEndDecelerating.
    void scrollViewDidEndDragging(platform::ScrollView*, bool) override { m_strip.setPageScrollEnabled(true); }
    void scrollViewDidEndDecelerating(platform::ScrollView*) override { m_strip.setPageScrollEnabled(true); }

private:
    BLLiveOnlineUsers& m_strip;
};

double BLLiveOnlineUsers::widthForWholeAvatars(double available)
{
    // The avatars stand in one line, one column each, the layout's line
    // spacing apart.
    const double pitch = kAvatarSide + platform::CollectionViewFlowLayout().minimumLineSpacing;
    const double avatars = std::floor((available - kAvatarSide) / pitch) + 1;
    // Below one whole avatar, e.g. 20 available, floor(−10 / 40) + 1 = 0. The whole 20 is
    // returned, and a negative input gives 0.
    return avatars < 1 ? std::max(0.0, available) : kAvatarSide + (avatars - 1) * pitch;
}

BLLiveOnlineUsers::BLLiveOnlineUsers(QWidget* parent) : platform::View(parent), m_source(std::make_unique<Source>(*this))
{
    setObjectName(QStringLiteral("onlineUserView"));
    setBackgroundColor(Qt::transparent);
    auto* view = new platform::CollectionView;
    view->setObjectName(QStringLiteral("collectionView"));
    platform::CollectionViewFlowLayout layout;
    // The strip is one avatar tall, so each column holds one avatar. The gap between avatars is
    // then the line spacing that widthForWholeAvatars uses, not this value.
    layout.minimumInteritemSpacing = kSpacing;
    layout.scrollDirection = platform::CollectionViewFlowLayout::ScrollDirection::Horizontal;
    layout.itemSize = QSizeF(kAvatarSide, kAvatarSide);
    view->setCollectionViewLayout(layout);
    view->setBackgroundColor(Qt::transparent);
    view->setShowsVerticalScrollIndicator(false);
    view->setShowsHorizontalScrollIndicator(false);
    view->registerCellClass(QString::fromLatin1(kCellIdentifier),
                            [](const QString& identifier) {
                                // Made at the item's size: its roundness is fixed then.
                                return new BLLiveHeadImageCell(QRectF(0, 0, kAvatarSide, kAvatarSide), identifier);
                            });
    // Source is owned by m_source and lives exactly as long as the strip.
    view->setDataSource(m_source.get());
    view->setCollectionDelegate(m_source.get());
    platform::addSubview(this, view);
    platform::Constraints::make(view).edges();
    m_collectionView = view;
}

BLLiveOnlineUsers::~BLLiveOnlineUsers()
{
    // The collection view is a child and can outlive m_source while the strip is torn down.
    // Clearing both links keeps it from calling into a destroyed Source.
    if (m_collectionView) {
        m_collectionView->setDataSource(nullptr);
        m_collectionView->setCollectionDelegate(nullptr);
    }
}

void BLLiveOnlineUsers::setSuperVC(BLLiveViewController* screen)
{
    m_superVC = screen;
}

void BLLiveOnlineUsers::updateOnlineUsers(const QList<BLUser>& users)
{
    setUserArray(users);
}

void BLLiveOnlineUsers::setUserArray(const QList<BLUser>& userArray)
{
    m_userArray = userArray;
    if (m_collectionView)
        m_collectionView->reloadData();
}

void BLLiveOnlineUsers::setPageScrollEnabled(bool enabled)
{
    // With no screen set, the strip scrolls but the page is never locked.
    if (!m_superVC)
        return;
    if (auto* page = m_superVC->scrollView())
        page->setScrollEnabled(enabled);
}

void BLLiveOnlineUsers::userTapped(int index)
{
    // Rows beyond the current list are ignored.
    if (index < 0 || index >= m_userArray.size())
        return;
    auto* delegate = m_delegate.get();
    // The delegate is skipped if it is gone or says it does not answer taps.
    if (delegate && delegate->answersClickHeadImage())
        delegate->clickHeadImageWithUser(m_userArray.at(index));
}
