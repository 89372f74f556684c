/*
 * Runs a picture sheet for a live room. setupViews builds a blurred board with a count header, a
 * three-column grid, an empty note and an upload button, and places it just below the screen;
 * showInView slides it up over a dimming cover button, and hide slides both away. m_picURLArray is
 * the one list behind the grid, the count label, the grid-or-empty switch and every event.
 * fetchImageList fills it once the view loads, uploads append one picture per server answer in
 * sequence, and a confirmed delete removes one. Server answers hold the controller through
 * QPointer, so an answer that arrives after it is gone changes nothing on it.
 */
#include "BLUI/Live/BLSelectPicturesViewController.h"

#include "BLBusiness/Services/BLLiveImageService.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/BLAlertView.h"
#include "BLUI/Common/BLBlurView.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLMetrics.h"
#include "BLUI/Common/BLScreenSize.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Live/BLGridViewFlowLayout.h"
#include "BLUI/Common/BLFormatText.h"
#include "BLUI/Live/BLImagePickerController.h"
#include "BLUI/Live/BLLivePictureCell.h"
#include "platform/Dispatch.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <spdlog/spdlog.h>

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    // Shown texts go through BLLocalizedString or BLFormatText::localized; BLFormatText::filled
    // fills the %@ marks in order: for uploading, the current position and then the total; for
    // uploadFailed, the number of pictures not uploaded.
    const char* countSuffix = "张图片";
    const char* uploadTitle = "上传图片";
    // A picture name for platform::Image::named, read as Latin-1.
    const char* emptyImage = "pic_bro_sendpic_kong";
    const char* emptyText = "点击下方按钮，上传图片到直播间\n直播过程展示给听众";
    const char* uploading = "正在上传 (%@/%@)";
    const char* uploadFailed = "%@张图片上传失败，请重试";
    const char* deleteQuestion = "删除这张图片";
    const char* deleting = "图片删除中...";
    const char* deleteFailed = "删除图片失败";
    const char* cancelTitle = "取消";
    const char* confirmTitle = "确定";
    double countLeft = 15;
    double emptyAboveMiddle = 20;
    double emptyTextGap = 20;
    int fontSize = 16;
    int emptyFontSize = 14;
    double gridMarginShort = 10; // on the two short screens
    double gridMargin = 15;
    double itemGaps = 6;         // the two gaps between a row's three items
    // Taken off each item's side after the row is split into three, so three items and their gaps
    // fit in a row with room to spare.
    double itemShrink = 3;
} kSelectPicturesStyle;

} // namespace

BLSelectPicturesViewController::BLSelectPicturesViewController() = default;

// The cover was added to the parent given to showInView, not to the board, so it is not removed
// along with the board; deleteLater queues its deletion through the event loop. If showInView
// never ran, the cover was never made and the pointer is null.
BLSelectPicturesViewController::~BLSelectPicturesViewController()
{
    // The cover lies in the room's view, not in the board's.
    if (m_coverButton)
        m_coverButton->deleteLater();
}

double BLSelectPicturesViewController::gridMargin(double screenHeight)
{
    // 10 points on screens that BLScreenSize classes as short, 15 on the rest.
    return BLScreenSize::isShort(BLScreenSize::kindOf(screenHeight)) ? kSelectPicturesStyle.gridMarginShort
                                                                     : kSelectPicturesStyle.gridMargin;
}

double BLSelectPicturesViewController::itemSide(const QSizeF& screen)
{
    // Worked example: a 375-wide screen that is not short gives row = 375 − 30 − 6 = 339, and the
    // side is 339 / 3 − 3 = 110.
    const double row = screen.width() - 2 * gridMargin(screen.height()) - kSelectPicturesStyle.itemGaps;
    return row / 3 - kSelectPicturesStyle.itemShrink;
}

void BLSelectPicturesViewController::viewDidLoad()
{
    // The base setup runs first, then the views, so that the fetch's answer finds the count label,
    // the grid and the empty view in place. Each load of the view starts one fetch.
    BLViewController::viewDidLoad();
    setupViews();
    fetchImageList();
}

// ---- Views ---------------------------------------------------------------------

void BLSelectPicturesViewController::setupViews()
{
    QWidget* board = view();
    board->setObjectName(QStringLiteral("selectPicturesView"));
    platform::setBackgroundColor(board, Qt::transparent);
    const QSizeF screen = platform::mainScreenBounds().size();
    // The board starts with its top at the screen's height, just out of sight, and with 65 % of
    // the screen's height; showInView animates only its top.
    platform::setFrame(board, QRectF(0, screen.height(), screen.width(), kHeightRatio * screen.height()));

    // Added first, so it lies under every view added later and fills the board.
    auto* blur = new BLBlurView(0);
    platform::addSubview(board, blur);
    platform::Constraints::make(blur).edges();

    setupHeader(board);
    setupUploadButton(board);
    setupCollectionView(board, screen);
    setupEmptyView(board);
    // The empty note shows until the fetch's answer decides between note and grid.
    setShowCollectionViewOrEmptyView(false);
    setCountLabelText();
}

void BLSelectPicturesViewController::setupHeader(QWidget* parent)
{
    auto* count = BLLabel::labelWithText(QStringLiteral("0"), kSelectPicturesStyle.fontSize, BLColors::kTheme);
    count->setObjectName(QStringLiteral("countLabel"));
    platform::addSubview(parent, count);
    // Centred in the 44-point header: 22 below the board's top.
    platform::Constraints::make(count).left(kSelectPicturesStyle.countLeft)
        .centerY(platform::topOf(parent), kHeaderHeight / 2);
    m_countLabel = count;

    auto* suffix = BLLabel::labelWithText(BLLocalizedString(kSelectPicturesStyle.countSuffix),
                                          kSelectPicturesStyle.fontSize, BLColors::kText);
    suffix->setObjectName(QStringLiteral("countSuffixLabel"));
    platform::addSubview(parent, suffix);
    platform::Constraints::make(suffix).left(platform::rightOf(count), 0).centerY(platform::centerYOf(count));

    auto* line = new platform::View;
    line->setObjectName(QStringLiteral("headerLine"));
    line->setBackgroundColor(BLColors::kLine);
    platform::addSubview(parent, line);
    // A hairline along the bottom edge of the header.
    platform::Constraints::make(line).left(0).right(0).top(kHeaderHeight - BLMetrics::kHairline).height(
        BLMetrics::kHairline);
}

void BLSelectPicturesViewController::setupUploadButton(QWidget* parent)
{
    auto* upload = new platform::Button;
    upload->setObjectName(QStringLiteral("uploadButton"));
    upload->setTitle(BLLocalizedString(kSelectPicturesStyle.uploadTitle));
    upload->setTitleFont(BLFont::fontOfSize(kSelectPicturesStyle.fontSize));
    upload->setTitleColor(BLColors::kTextOnTheme);
    upload->setBackgroundColor(BLColors::kTheme);
    platform::addSubview(parent, upload);
    platform::Constraints::make(upload).left(0).right(0).bottom(0).height(kButtonHeight);
    BLControl::addActionHandler(upload, [this](platform::Control*) { openImagePicker(); });
}

void BLSelectPicturesViewController::setupCollectionView(QWidget* parent, const QSizeF& screen)
{
    // Margin and side come from the same screen size, so the three items fit between the margins.
    const double margin = gridMargin(screen.height());
    const double side = itemSide(screen);
    BLGridViewFlowLayout layout;
    layout.itemSize = QSizeF(side, side);
    layout.minimumInteritemSpacing = kSpacing;
    layout.minimumLineSpacing = kSpacing;
    // The grid's inset of 4 on every side, as room around its items.
    layout.sectionInset = {kContentInset, kContentInset, kContentInset, kContentInset};
    auto* grid = new platform::CollectionView(layout);
    grid->setObjectName(QStringLiteral("collectionView"));
    grid->setBackgroundColor(Qt::transparent);
    grid->setAlwaysBounceVertical(true);
    // cellForItemAtIndexPath static_casts every dequeued cell to BLLivePictureCell, which holds
    // because this is the only class registered under that identity.
    grid->registerCellClass(BLLivePictureCell::reuseIdentity(),
                            [](const QString& identifier) { return new BLLivePictureCell(identifier); });
    grid->setDataSource(this);
    grid->setCollectionDelegate(this);
    platform::addSubview(parent, grid);
    // The grid fills the space from the header plus one margin down to the top of the upload
    // button.
    platform::Constraints::make(grid).left(margin).right(-margin).top(kHeaderHeight + margin).bottom(-kButtonHeight);
    // One recognizer covers the whole grid; didLongPressOnCell reacts only to the Began state and
    // finds the cell from the press point.
    auto* press = new platform::LongPressGestureRecognizer(
        [this](platform::GestureRecognizer* recognizer) { didLongPressOnCell(recognizer); });
    press->attachTo(grid);
    m_collectionView = grid;
}

void BLSelectPicturesViewController::setupEmptyView(QWidget* parent)
{
    auto* empty = new platform::View;
    empty->setObjectName(QStringLiteral("emptyView"));
    empty->setBackgroundColor(Qt::transparent);
    // The note does not take touches, so touches in its area still reach the grid and board
    // beneath it.
    platform::setUserInteractionEnabled(empty, false);
    platform::addSubview(parent, empty);

    auto* image = new platform::ImageView(platform::Image::named(QString::fromLatin1(kSelectPicturesStyle.emptyImage)));
    image->setObjectName(QStringLiteral("emptyImage"));
    platform::addSubview(empty, image);
    platform::Constraints::make(image).top(0).centerX().size(image->image().size());

    auto* note = BLLabel::labelWithText(BLLocalizedString(kSelectPicturesStyle.emptyText),
                                        kSelectPicturesStyle.emptyFontSize, BLColors::kTextSecondary);
    note->setObjectName(QStringLiteral("emptyLabel"));
    // Two lines, matching the two lines of the text.
    note->setNumberOfLines(2);
    note->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(empty, note);
    platform::Constraints::make(note).top(platform::bottomOf(image), kSelectPicturesStyle.emptyTextGap).centerX()
        .bottom(0);

    // Centred 20 above the middle of the area between header and button.
    const double middle = (kHeaderHeight - kButtonHeight) / 2 - kSelectPicturesStyle.emptyAboveMiddle;
    // With header and button both 44 high, the offset is (44 − 44) / 2 − 20 = −20 from the board's
    // centre.
    platform::Constraints::make(empty).left(0).right(0).centerY(platform::centerYOf(parent), middle);
    m_emptyView = empty;
}

void BLSelectPicturesViewController::setShowCollectionViewOrEmptyView(bool hasPictures)
{
    // Exactly one of grid and note shows. Both are null-checked because answers can call this
    // before the views exist.
    if (m_collectionView)
        m_collectionView->setHidden(!hasPictures);
    if (m_emptyView)
        m_emptyView->setHidden(hasPictures);
}

void BLSelectPicturesViewController::setCountLabelText()
{
    if (m_countLabel)
        m_countLabel->setText(QString::number(m_picURLArray.size()));
}

// ---- Showing and hiding ----------------------------------------------------------

platform::Button* BLSelectPicturesViewController::makeCoverButton()
{
    // Black but fully transparent until showInView animates its alpha to 0.3; a tap on it hides
    // the board.
    auto* cover = new platform::Button;
    cover->setObjectName(QStringLiteral("coverButton"));
    cover->setBackgroundColor(Qt::black);
    platform::setAlpha(cover, 0);
    BLControl::addActionHandler(cover, [this](platform::Control*) { dismiss(); });
    return cover;
}

void BLSelectPicturesViewController::showInView(QWidget* parent)
{
    // A null parent leaves everything as it is.
    if (!parent)
        return;
    QWidget* board = view();
    const QSizeF screen = platform::mainScreenBounds().size();
    if (!m_coverButton)
        m_coverButton = makeCoverButton();
    // The cover is added and framed only the first time. Later calls reuse it, and the board, in
    // the parent they already have, even if a different parent is passed.
    if (!m_coverButton->parentWidget()) {
        platform::addSubview(parent, m_coverButton);
        platform::setFrame(m_coverButton, QRectF(QPointF(0, 0), screen));
    }
    if (!board->parentWidget())
        platform::addSubview(parent, board);
    // Set before the animation, so a hide whose completion is still pending sees it and leaves
    // cover and board visible.
    m_shown = true;
    m_coverButton->show();
    // Raised in this order so that the board ends up above the cover.
    m_coverButton->raise();
    board->show();
    board->raise();
    QPointer<platform::Button> cover = m_coverButton;
    // On an 800-high screen the board's top moves to 0.35 × 800 = 280 and its height stays 520,
    // while the cover fades in to 0.3.
    platform::animate(kAnimationDuration, [&] {
        platform::setFrame(board, QRectF(0, (1 - kHeightRatio) * screen.height(), screen.width(),
                                         kHeightRatio * screen.height()));
        platform::setAlpha(cover, kCoverAlpha);
    });
}

void BLSelectPicturesViewController::hide()
{
    // Returns without touching the board if the view was never loaded.
    if (!isViewLoaded())
        return;
    // Cleared first, so the completion can tell whether showInView ran during the slide.
    m_shown = false;
    const QSizeF screen = platform::mainScreenBounds().size();
    QPointer<QWidget> board = view();
    QPointer<platform::Button> cover = m_coverButton;
    // The completion may run after the controller, board or cover is gone, so it holds all three
    // weakly.
    QPointer<BLSelectPicturesViewController> self(this);
    platform::animate(kAnimationDuration, [&] {
        // Back to the position setupViews gave it, just below the screen.
        platform::setFrame(board, QRectF(0, screen.height(), screen.width(), kHeightRatio * screen.height()));
        platform::setAlpha(cover, 0);
    }, [self, board, cover](bool) {
        // Out of sight, the cover must not take the room's touches.
        if (!self || self->m_shown)
            return;
        if (cover)
            cover->hide();
        if (board)
            board->hide();
    });
}

void BLSelectPicturesViewController::dismiss()
{
    // The controller and its list stay alive, so the next showInView shows the same pictures.
    hide();
}

void BLSelectPicturesViewController::reloadData()
{
    QPointer<BLSelectPicturesViewController> self(this);
    // The reload is posted to the main queue, and the weak pointer skips it if the controller or
    // grid is gone by then.
    platform::dispatch::onMain([self] {
        if (self && self->m_collectionView)
            self->m_collectionView->reloadData();
    });
}

// ---- The grid ------------------------------------------------------------------

int BLSelectPicturesViewController::numberOfItemsInSection(platform::CollectionView*, int)
{
    // One section; its count is the list's size.
    return int(m_picURLArray.size());
}

platform::CollectionViewCell* BLSelectPicturesViewController::cellForItemAtIndexPath(
    platform::CollectionView* collectionView, const platform::IndexPath& indexPath)
{
    auto* cell = static_cast<BLLivePictureCell*>(
        collectionView->dequeueReusableCellWithReuseIdentifier(BLLivePictureCell::reuseIdentity(), indexPath));
    // A reload can ask for a position the list no longer has; that cell gets no new image.
    if (indexPath.item() < m_picURLArray.size())
        cell->setImageWithUrl(m_picURLArray.at(indexPath.item()).imageURL(),
                              itemSide(platform::mainScreenBounds().size()));
    return cell;
}

void BLSelectPicturesViewController::didSelectItemAtIndexPath(platform::CollectionView* collectionView,
                                                              const platform::IndexPath& indexPath)
{
    // Deselected at once, so a tap only reports and leaves no selection behind.
    collectionView->deselectItemAtIndexPath(indexPath, false);
    if (indexPath.item() < m_picURLArray.size())
        send(m_picURLArray.at(indexPath.item()), BLSelectPicturesEventTap);
}

void BLSelectPicturesViewController::send(std::optional<BLSelectPictureViewModel> picture, int event)
{
    // Without a block set, every event is dropped.
    if (!m_block)
        return;
    // The copy keeps the callback alive while it runs, even if it calls setEventBlock and replaces
    // m_block.
    const EventBlock block = m_block;
    block(std::move(picture), event, m_picURLArray);
}

void BLSelectPicturesViewController::reindex()
{
    // Makes each picture's index equal its position. For example, after the middle one of three is
    // deleted, the last moves from index 2 to 1.
    for (qsizetype i = 0; i < m_picURLArray.size(); ++i)
        m_picURLArray[i].setIndex(i);
}

// ---- The list ------------------------------------------------------------------

void BLSelectPicturesViewController::fetchImageList()
{
    QPointer<BLSelectPicturesViewController> self(this);
    // Uses the room given to setRoom; setRoom must come before the view loads.
    BLLiveImageService::fetchImageListWithRoomID(
        m_room.roomID(), [self](const BLAnswer<QList<BLSelectPictureViewModel>>& answer) {
            // Hidden whether or not the controller still exists.
            BLToast::hideProgress();
            if (!self)
                return;
            // Reindexed before the Reload event, so receivers see correct positions. A failed or
            // empty answer keeps the list, but the count and visibility are still refreshed.
            if (answer.succeeded() && answer.value) {
                self->m_picURLArray = *answer.value;
                self->reindex();
                self->send(std::nullopt, BLSelectPicturesEventReload);
                self->reloadData();
            }
            self->setCountLabelText();
            self->setShowCollectionViewOrEmptyView(!self->m_picURLArray.isEmpty());
        });
}

// ---- Picking and uploading ---------------------------------------------------------

void BLSelectPicturesViewController::openImagePicker()
{
    auto* picker = new BLImagePickerController;
    QPointer<BLSelectPicturesViewController> self(this);
    picker->setDidFinishPickingPhotosHandle([self](const QList<QImage>& photos, const auto&, bool) {
        if (!self)
            return;
        // The grid shows as soon as photos are picked, before any upload finishes; an empty pick
        // keeps the current state.
        self->setShowCollectionViewOrEmptyView(!photos.isEmpty() || !self->m_picURLArray.isEmpty());
        // The total stays fixed for the whole run, so the progress text counts against it.
        self->uploadImageArray(photos, int(photos.size()));
    });
    presentViewController(picker, true);
}

// One upload at a time: the next starts from the answer to the one before.
void BLSelectPicturesViewController::uploadImageArray(QList<QImage> images, int totalCount)
{
    // Ends the chain, and also covers an empty pick, for which no progress is shown.
    if (images.isEmpty())
        return;
    // Worked example: 5 picked with 3 left gives 5 − 3 + 1 = 3, so the text reads (3/5). The min
    // stops it from exceeding the total if more images than totalCount are passed.
    const int current = std::min(totalCount - int(images.size()) + 1, totalCount);
    BLToast::showProgress(BLFormatText::filled(BLFormatText::localized(kSelectPicturesStyle.uploading),
                                               {QString::number(current), QString::number(totalCount)}));
    // Only the first image is uploaded per call; the callback holds its own copy of the list and
    // drops the first after a success.
    const QImage first = images.first();
    QPointer<BLSelectPicturesViewController> self(this);
    BLLiveImageService::uploadImage(m_room.roomID(), first, [self, images, totalCount](
                                                                const BLAnswer<BLSelectPictureViewModel>& answer) mutable {
        const bool success = answer.succeeded();
        const std::optional<BLSelectPictureViewModel>& picture = answer.value;
        const QString address = picture ? picture->imageURL() : QString();
        // Logs every answer with its address, which is empty when there is no picture.
        spdlog::info("【上传图】 {}  {}", success && picture ? "成功" : "失败", address.toStdString());
        if (!self)
            return BLToast::hideProgress();
        // A failure stops the chain. The toast counts the images left, including the failed one:
        // if the third of 5 fails, it says 3. Pictures already uploaded stay in the list and are
        // reindexed, but no Reload event is sent.
        if (!success || !picture) {
            BLToast::hideProgress();
            BLToast::showToast(BLFormatText::filled(BLFormatText::localized(kSelectPicturesStyle.uploadFailed),
                                                    {QString::number(images.size())}),
                               self->view());
            self->reindex();
            return;
        }
        // Appended at the end; its index is set by reindex when the run ends or fails.
        self->m_picURLArray << *picture;
        self->reloadData();
        images.removeFirst();
        self->setShowCollectionViewOrEmptyView(!self->m_picURLArray.isEmpty());
        self->setCountLabelText();
        if (!images.isEmpty())
            return self->uploadImageArray(images, totalCount);
        // After the last upload, the list is reindexed and a single Reload event goes out for the
        // whole pick.
        self->reindex();
        BLToast::hideProgress();
        self->send(std::nullopt, BLSelectPicturesEventReload);
        self->reloadData();
    });
}

// ---- Deleting ------------------------------------------------------------------

void BLSelectPicturesViewController::didLongPressOnCell(platform::GestureRecognizer* recognizer)
{
    // Only the Began state counts, so one press opens one alert however long it is held.
    if (!recognizer || recognizer->state() != platform::GestureRecognizer::State::Began || !m_collectionView)
        return;
    // The point is taken in the grid's own coordinates, which is what indexPathForItemAtPoint
    // expects.
    longPressAt(recognizer->locationInView(m_collectionView));
}

void BLSelectPicturesViewController::longPressAt(const QPointF& point)
{
    if (!m_collectionView)
        return;
    const auto indexPath = m_collectionView->indexPathForItemAtPoint(point);
    // A press between cells, or on a position the list no longer has, is ignored.
    if (!indexPath || indexPath->item() >= m_picURLArray.size())
        return;
    // A copy taken now, so confirming deletes this picture even if the list changes while the
    // alert is open.
    const BLSelectPictureViewModel picture = m_picURLArray.at(indexPath->item());
    auto* alert = new BLAlertView(QString(), BLLocalizedString(kSelectPicturesStyle.deleteQuestion), nullptr,
                                  BLLocalizedString(kSelectPicturesStyle.cancelTitle),
                                  {BLLocalizedString(kSelectPicturesStyle.confirmTitle)});
    alert->setObjectName(QStringLiteral("deleteAlert"));
    QPointer<BLSelectPicturesViewController> self(this);
    QPointer<BLAlertView> weakAlert(alert);
    // Acts only when the alert is dismissed with a button other than cancel; the alert is held
    // weakly so its cancel index can be read.
    alert->setEventCallback([self, weakAlert, picture](int kind, int index) {
        if (kind != BLAlertView::kEventDidDismiss || !self || !weakAlert || index == weakAlert->cancelButtonIndex())
            return;
        self->deleteImage(picture);
    });
    alert->show();
}

void BLSelectPicturesViewController::deleteImage(const std::optional<BLSelectPictureViewModel>& picture)
{
    // An empty optional does nothing.
    if (!picture)
        return;
    BLToast::showProgress(BLLocalizedString(kSelectPicturesStyle.deleting));
    QPointer<BLSelectPicturesViewController> self(this);
    const BLSelectPictureViewModel deleted = *picture;
    // Sends a list of one address for this room.
    BLLiveImageService::deleteImageArray({deleted.imageURL()}, m_room.roomID(), [self, deleted](const BLAnswer<>& answer) {
        BLToast::hideProgress();
        if (!self)
            return;
        if (!answer.succeeded())
            return BLToast::showToast(BLLocalizedString(kSelectPicturesStyle.deleteFailed), self->view());
        // Removes every element equal to the deleted one under BLSelectPictureViewModel's
        // comparison.
        self->m_picURLArray.removeAll(deleted);
        self->reindex();
        self->setCountLabelText();
        // Sent after reindex: the list passed is already renumbered, while the deleted copy keeps
        // its old index.
        self->send(deleted, BLSelectPicturesEventDelete);
        self->setShowCollectionViewOrEmptyView(!self->m_picURLArray.isEmpty());
        self->reloadData();
    });
}
