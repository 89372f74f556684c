#pragma once
// The host's full-screen picture viewer: the room's pictures as pages of
// a horizontal pager, one screen each. Filling it puts a picture on screen
// and tells the delegate at once; so does every swipe that comes to rest
// on another page. A tap on a page hands that page's picture over.
//
//     auto* viewer = new BLLiveShowImagesView;      // hidden by its owner
//     viewer->setDelegate(this);
//     viewer->updateImagesWithArray(board, 2);      // sends the third picture
//     viewer->deleteImageAtIndex(0);                // the same picture stays, now at 1
//
// An index outside the list, in a fill or a deletion, is ignored. Only the
// pages on screen hold their pictures (cells are reused). Main thread only.
#include "BLBusiness/Models/BLSelectPictureViewModel.h"
#include "BLUI/Live/BLLiveShowImagesViewDelegate.h"
#include "platform/WeakDelegate.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/View.h"

#include <QList>
#include <QPointer>

class BLLiveShowImagesView : public platform::View,
                             public platform::CollectionViewDataSource,
                             public platform::CollectionViewDelegate {
    Q_OBJECT
public:
    explicit BLLiveShowImagesView(QWidget* parent = nullptr);
    ~BLLiveShowImagesView() override;

    long currentIndex() const { return m_currentIndex; }
    BLLiveShowImagesViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(BLLiveShowImagesViewDelegate* delegate) { m_delegate.reset(delegate); }
    const QList<BLSelectPictureViewModel>& imageArray() const { return m_imageArray; }
    platform::CollectionView* collectionView() const { return m_collectionView; }

    void updateImagesWithArray(const QList<BLSelectPictureViewModel>& array, long curentIndex);
    void deleteImageAtIndex(long index);
    void sendImageAtIndex(long index);

    // CollectionViewDataSource
    int numberOfItemsInSection(platform::CollectionView* collectionView, int section) override;
    platform::CollectionViewCell* cellForItemAtIndexPath(platform::CollectionView* collectionView,
                                                         const platform::IndexPath& indexPath) override;
    // CollectionViewDelegate
    QSizeF sizeForItemAtIndexPath(platform::CollectionView* collectionView,
                                  const platform::IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(platform::CollectionView* collectionView,
                                  const platform::IndexPath& indexPath) override;
    void scrollViewDidEndDecelerating(platform::ScrollView* scrollView) override;

private:
    void scrollToCurrent();

    long m_currentIndex = -1;
    platform::WeakDelegate<BLLiveShowImagesViewDelegate> m_delegate;
    QPointer<platform::CollectionView> m_collectionView;
    QList<BLSelectPictureViewModel> m_imageArray;
};
