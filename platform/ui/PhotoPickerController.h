#pragma once
// The platform's multiple photo picker over the photo album
// (platform::PhotoLibrary): a grid of thumbnails, four to a row, where a
// tap ticks or unticks a photo at once (there is no preview), and a bar
// along the bottom whose confirm button hands the ticked photos, decoded
// at a bounded size, to the finish handler and then closes the presented
// screen the picker belongs to.
//
//     auto* picker = new platform::PhotoPickerController(9);
//     picker->setDidFinishPickingPhotosHandle([](const QList<QImage>& photos,
//                                                const QList<platform::PhotoAsset>& assets, bool original) {});
//     host->presentViewController(picker, true);    // or embed it as a child
//
// The album is read when the view loads. Ticking past the maximum is
// refused with a short message. The album has no camera and no videos:
// the settings that would offer them are kept, never acted on. The picker
// shown last can be driven from outside (the automation channel's
// "photoPicker" hook) through current(). Main thread only.
#include "platform/PhotoLibrary.h"
#include "platform/WeakDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ViewController.h"

#include <QCache>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>

#include <functional>

namespace platform {


class PhotoPickerController : public ViewController,
                              public CollectionViewDataSource,
                              public CollectionViewDelegate {
    Q_OBJECT
public:
    using FinishHandler =
        std::function<void(const QList<QImage>& photos, const QList<PhotoAsset>& assets, bool isSelectOriginalPhoto)>;

    static constexpr int kColumns = 4;
    static constexpr double kSpacing = 2;
    static constexpr double kBottomBarHeight = 50;
    static constexpr double kDefaultTopInset = 64;

    explicit PhotoPickerController(int maxImagesCount);
    ~PhotoPickerController() override;

    // The settings, read when the view loads.
    int maxImagesCount() const { return m_maxImagesCount; }
    bool allowTakePicture = false;
    bool allowPickingVideo = false;
    bool allowPickingImage = true;
    bool allowPickingOriginalPhoto = false;
    bool sortAscendingByModificationDate = true;
    bool allowPreview = false;
    bool navigationBarHidden = false;
    QColor oKButtonTitleColorNormal = QColor(0x83, 0x17, 0x0A);
    QColor oKButtonTitleColorDisabled = QColor(0x83, 0x17, 0x0A, 0x80);
    // Room left above the grid for a bar laid over it.
    double topInset = kDefaultTopInset;

    void setDidFinishPickingPhotosHandle(FinishHandler handler) { m_finish = std::move(handler); }

    void viewDidLoad() override;

    const QList<PhotoAsset>& assets() const { return m_assets; }
    // Indexes into assets(), in the order they were ticked.
    const QList<int>& tickedIndexes() const { return m_ticked; }
    // Ticks or unticks; false when the index is outside the album or the
    // maximum is reached.
    bool toggleTick(int index);
    // Hands the ticked photos on and closes; nothing while none is ticked.
    void confirm();

    CollectionView* collectionView() const { return m_collectionView; }
    Button* doneButton() const { return m_doneButton; }

    // The picker that loaded last and still exists.
    static PhotoPickerController* current();

    // CollectionViewDataSource
    int numberOfItemsInSection(CollectionView* collectionView, int section) override;
    CollectionViewCell* cellForItemAtIndexPath(CollectionView* collectionView, const IndexPath& indexPath) override;
    // CollectionViewDelegate
    QSizeF sizeForItemAtIndexPath(CollectionView* collectionView, const IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(CollectionView* collectionView, const IndexPath& indexPath) override;

private:
    void setupGrid();
    void setupBottomBar();
    void refreshDoneButton();
    void showLimitMessage();
    QImage thumbnail(int index);

    int m_maxImagesCount;
    FinishHandler m_finish;
    QList<PhotoAsset> m_assets;
    QList<int> m_ticked;
    QCache<int, QImage> m_thumbnails;
    QPointer<CollectionView> m_collectionView;
    QPointer<Button> m_doneButton;
    bool m_finished = false;
};

} // namespace platform
