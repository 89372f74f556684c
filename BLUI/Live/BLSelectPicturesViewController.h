#pragma once
// The host's picture board: a sheet over the bottom 65 % of the live room
// with the pictures the host put into the room. The host uploads pictures
// picked from the album (one upload at a time, under "正在上传 (c/T)"),
// deletes one after a long press and a confirmation, and taps one to show
// it. The board reports to the room through one event callback and the
// room decides what a tap does.
//
//     auto* board = new BLSelectPicturesViewController;
//     board->setRoom(room);
//     board->setEventBlock([](std::optional<BLSelectPictureViewModel> picture, int event,
//                             const QList<BLSelectPictureViewModel>& list) { ... });
//     board->showInView(view());      // the view and the one fetch are made now
//
// Events: 0 a picture was tapped (with the list); 1 the server confirmed a
// deletion (the picture keeps its old index, the list is re-indexed); 2 the
// list was fetched or the last upload of a pick succeeded.
//
// Lifetime and threads: main thread; the room screen owns the board as a
// child screen. Answers hold the board weakly: one arriving after the board
// has gone only hides the shared progress indicator.
#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Models/BLSelectPictureViewModel.h"
#include "BLUI/Common/BLViewController.h"
#include "platform/ui/CollectionView.h"

#include <QImage>
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

namespace platform {
class Button;
class GestureRecognizer;
class Label;
class View;
} // namespace platform

class BLSelectPicturesViewController : public BLViewController,
                                       public platform::CollectionViewDataSource,
                                       public platform::CollectionViewDelegate {
    Q_OBJECT
public:
    enum Event { BLSelectPicturesEventTap = 0, BLSelectPicturesEventDelete = 1, BLSelectPicturesEventReload = 2 };
    using EventBlock = std::function<void(std::optional<BLSelectPictureViewModel> picture, int event,
                                          const QList<BLSelectPictureViewModel>& list)>;

    static constexpr double kHeightRatio = 0.65;
    static constexpr double kHeaderHeight = 44;
    static constexpr double kButtonHeight = 44;
    static constexpr double kSpacing = 3;
    static constexpr double kContentInset = 4;
    static constexpr double kCoverAlpha = 0.3;
    static constexpr double kAnimationDuration = 0.3;

    BLSelectPicturesViewController();
    ~BLSelectPicturesViewController() override;

    void setEventBlock(EventBlock block) { m_block = std::move(block); }
    const BLRoom& room() const { return m_room; }
    void setRoom(const BLRoom& room) { m_room = room; }

    void viewDidLoad() override;
    void showInView(QWidget* view);
    void hide();
    void dismiss();
    void reloadData();

    // The grid's margin and item side on a screen of the size.
    static double gridMargin(double screenHeight);
    static double itemSide(const QSizeF& screen);

    const QList<BLSelectPictureViewModel>& picURLArray() const { return m_picURLArray; }
    platform::CollectionView* collectionView() const { return m_collectionView; }
    platform::Label* countLabel() const { return m_countLabel; }
    platform::View* emptyView() const { return m_emptyView; }
    platform::Button* coverButton() const { return m_coverButton; }
    bool isShown() const { return m_shown; }

    // The long press of the grid, at a point of the grid's own coordinates.
    void didLongPressOnCell(platform::GestureRecognizer* recognizer);
    void longPressAt(const QPointF& point);
    void deleteImage(const std::optional<BLSelectPictureViewModel>& picture);
    void openImagePicker();
    void uploadImageArray(QList<QImage> images, int totalCount);

    // CollectionViewDataSource
    int numberOfItemsInSection(platform::CollectionView* collectionView, int section) override;
    platform::CollectionViewCell* cellForItemAtIndexPath(platform::CollectionView* collectionView,
                                                         const platform::IndexPath& indexPath) override;
    // CollectionViewDelegate
    void didSelectItemAtIndexPath(platform::CollectionView* collectionView,
                                  const platform::IndexPath& indexPath) override;

private:
    void setupViews();
    void setupHeader(QWidget* parent);
    void setupUploadButton(QWidget* parent);
    void setupCollectionView(QWidget* parent, const QSizeF& screen);
    void setupEmptyView(QWidget* parent);
    void fetchImageList();
    void setShowCollectionViewOrEmptyView(bool hasPictures);
    void setCountLabelText();
    void reindex();
    void send(std::optional<BLSelectPictureViewModel> picture, int event);

    platform::Button* makeCoverButton();

    QPointer<platform::Button> m_coverButton;
    BLRoom m_room;
    QPointer<platform::CollectionView> m_collectionView;
    QList<BLSelectPictureViewModel> m_picURLArray;
    QPointer<platform::Label> m_countLabel;
    QPointer<platform::View> m_emptyView;
    EventBlock m_block;
    bool m_shown = false;
};
