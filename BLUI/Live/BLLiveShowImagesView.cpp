/*
 * Hosts a horizontally paging collection view whose data source and delegate are this view itself.
 * Each page is a screen-sized cell showing one entry of m_imageArray. m_currentIndex tracks the
 * page on screen: a fill sets it and scrolls there, a deletion shifts it, and a swipe that stops
 * sets it from the scroll offset. Each fill and each move to a different page hands that picture's
 * address to the delegate through sendImageAtIndex.
 */
#include "BLUI/Live/BLLiveShowImagesView.h"

#include "BLUI/Live/BLLiveShowImagesCell.h"
#include "platform/ui/ConstraintLayout.h"

#include <cmath>

BLLiveShowImagesView::BLLiveShowImagesView(QWidget* parent) : platform::View(parent)
{
    setObjectName(QStringLiteral("showImagesView"));
    setBackgroundColor(Qt::transparent);
    // Zero spacing plus screen-sized items make page n start at n × screen width, which
    // scrollViewDidEndDecelerating relies on.
    platform::CollectionViewFlowLayout layout;
    layout.scrollDirection = platform::CollectionViewFlowLayout::ScrollDirection::Horizontal;
    layout.minimumInteritemSpacing = 0;
    layout.minimumLineSpacing = 0;
    auto* pager = new platform::CollectionView(layout);
    pager->setObjectName(QStringLiteral("collectionView"));
    pager->setBackgroundColor(Qt::transparent);
    pager->setPagingEnabled(true);
    pager->setShowsHorizontalScrollIndicator(false);
    pager->setShowsVerticalScrollIndicator(false);
    pager->registerCellClass(QString::fromLatin1(BLLiveShowImagesCell::kReuseIdentifier),
                             [](const QString& identifier) { return new BLLiveShowImagesCell(identifier); });
    pager->setDataSource(this);
    pager->setCollectionDelegate(this);
    platform::addSubview(this, pager);
    platform::Constraints::make(pager).edges();
    m_collectionView = pager;
}

BLLiveShowImagesView::~BLLiveShowImagesView() = default;

void BLLiveShowImagesView::updateImagesWithArray(const QList<BLSelectPictureViewModel>& array, long curentIndex)
{
    // An index outside the list would scroll past its end: ignored.
    if (curentIndex < 0 || curentIndex >= array.size())
        return;
    // The list is replaced and reloaded before the index is stored, so the scroll below targets an
    // item the pager already has.
    m_imageArray = array;
    if (m_collectionView)
        m_collectionView->reloadData();
    m_currentIndex = curentIndex;
    // The delegate hears of the picture even when the index equals the previous one.
    sendImageAtIndex(curentIndex);
    scrollToCurrent();
}

void BLLiveShowImagesView::deleteImageAtIndex(long index)
{
    if (m_imageArray.isEmpty() || index < 0 || index >= m_imageArray.size())
        return;
    // With current 2, deleting 0 makes current 1, the same picture. Deleting 2 itself leaves
    // current at 2, now the next picture, with no delegate call.
    m_imageArray.removeAt(index);
    if (m_collectionView)
        m_collectionView->reloadData();
    // The same picture stays on screen, one place further up the list.
    if (index < m_currentIndex)
        --m_currentIndex;
    // Deleting the last entry while it is current leaves the index at the new size, so no scroll
    // happens.
    if (m_currentIndex >= 0 && m_currentIndex < m_imageArray.size())
        scrollToCurrent();
}

void BLLiveShowImagesView::sendImageAtIndex(long index)
{
    if (index < 0 || index >= m_imageArray.size())
        return;
    if (auto* delegate = m_delegate.get())
        delegate->sendImageWithUrl(m_imageArray.at(index).imageURL());
}

void BLLiveShowImagesView::scrollToCurrent()
{
    if (!m_collectionView)
        return;
    // Layout is forced first so the scroll uses up-to-date geometry.
    platform::layoutIfNeeded(this);
    m_collectionView->scrollToItemAtIndexPath({0, int(m_currentIndex)},
                                              platform::ScrollView::ScrollPosition::CenteredHorizontally, false);
}

int BLLiveShowImagesView::numberOfItemsInSection(platform::CollectionView*, int)
{
    return int(m_imageArray.size());
}

platform::CollectionViewCell* BLLiveShowImagesView::cellForItemAtIndexPath(platform::CollectionView* collectionView,
                                                                          const platform::IndexPath& indexPath)
{
    // The cast holds because the only identifier registered is the one whose factory makes
    // BLLiveShowImagesCell.
    auto* cell = static_cast<BLLiveShowImagesCell*>(collectionView->dequeueReusableCellWithReuseIdentifier(
        QString::fromLatin1(BLLiveShowImagesCell::kReuseIdentifier), indexPath));
    // An item past the list keeps whatever picture the reused cell last had.
    if (indexPath.item() < m_imageArray.size())
        cell->setImageWithUrl(m_imageArray.at(indexPath.item()).imageURL());
    return cell;
}

QSizeF BLLiveShowImagesView::sizeForItemAtIndexPath(platform::CollectionView*, const platform::IndexPath&)
{
    // Every page is the main screen's size, whatever this view's own bounds are.
    return platform::mainScreenBounds().size();
}

void BLLiveShowImagesView::didSelectItemAtIndexPath(platform::CollectionView* collectionView,
                                                    const platform::IndexPath& indexPath)
{
    // Selection is cleared at once, so no page stays highlighted.
    collectionView->deselectItemAtIndexPath(indexPath, false);
    if (indexPath.item() >= m_imageArray.size())
        return;
    if (auto* delegate = m_delegate.get())
        delegate->clikeImageWithPicModel(m_imageArray.at(indexPath.item()));
}

void BLLiveShowImagesView::scrollViewDidEndDecelerating(platform::ScrollView* scrollView)
{
    const double width = platform::mainScreenBounds().width();
    if (width <= 0)
        return;
    // With width 375, an offset of 750 gives page 2, and 800 (2.13) also truncates to 2.
    const long page = long(std::trunc(scrollView->contentOffset().x() / width));
    // Only a change of page is reported. An out-of-range page is ignored by sendImageAtIndex but
    // still stored.
    if (page != m_currentIndex)
        sendImageAtIndex(page);
    m_currentIndex = page;
}
