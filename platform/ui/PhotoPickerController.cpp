/*
 * Shows the photo library as a grid of square thumbnails above a bar whose done button carries the
 * tick count. viewDidLoad loads the assets, builds the grid and bar, and records this picker as
 * current. A tap goes through didSelectItemAtIndexPath to toggleTick, which updates the ordered
 * tick list, reloads that one cell and refreshes the button. confirm decodes the ticked photos in
 * tick order, calls the finish handler and dismisses, and m_finished then blocks further ticks and
 * confirms. Thumbnails are decoded once per index and kept in a cache bounded by pixel count.
 */
#include "platform/ui/PhotoPickerController.h"

#include "platform/Hud.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <QFileInfo>
#include <QFont>

#include <chrono>
#include <cmath>

namespace platform {

namespace {

constexpr const char* kCellIdentifier = "PhotoPickerCell";
constexpr const char* kDoneTitle = "完成";
constexpr const char* kLimitText = "你最多只能选择%1张照片";
constexpr const char* kTickMark = "✓";
constexpr double kTickSide = 24;
constexpr double kTickInset = 4;
constexpr double kDoneWidth = 88;
// Costs are counted in pixels, so the cache holds about 64 thumbnails of this full size before
// evicting.
constexpr int kThumbnailPixels = 256;
// Decoded thumbnails kept, in pixels.
constexpr int kThumbnailCacheCost = 64 * kThumbnailPixels * kThumbnailPixels;
// How long the limit message stays up before it hides itself.
constexpr auto kLimitMessageTime = std::chrono::milliseconds(1500);

QPointer<PhotoPickerController>& currentPicker()
{
    // A QPointer, so current() returns null once the last loaded picker is destroyed, without any
    // explicit clearing.
    static QPointer<PhotoPickerController> picker;
    return picker;
}

CollectionViewCell* makeCell(const QString& identifier)
{
    // cellForItemAtIndexPath finds the image and badge again by the object names photoImage and
    // photoTick, so those names must stay in step.
    auto* cell = new CollectionViewCell(identifier);
    cell->setObjectName(QStringLiteral("photoCell"));
    auto* image = new ImageView;
    image->setObjectName(QStringLiteral("photoImage"));
    image->setContentMode(ImageView::ContentMode::ScaleAspectFill);
    addSubview(cell->contentView(), image);
    Constraints::make(image).edges();
    auto* tick = new Label;
    tick->setObjectName(QStringLiteral("photoTick"));
    tick->setTextAlignment(Qt::AlignHCenter);
    tick->setTextColor(Qt::white);
    addSubview(cell->contentView(), tick);
    // The badge is 24 square in the top-right corner, 4 in from the top and right edges.
    Constraints::make(tick).top(kTickInset).right(-kTickInset).size(kTickSide, kTickSide);
    return cell;
}

} // namespace

// A maximum of 0 or less becomes 1.
PhotoPickerController::PhotoPickerController(int maxImagesCount)
    : m_maxImagesCount(std::max(1, maxImagesCount)), m_thumbnails(kThumbnailCacheCost)
{
}

PhotoPickerController::~PhotoPickerController() = default;

PhotoPickerController* PhotoPickerController::current()
{
    return currentPicker();
}

void PhotoPickerController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("photoPickerView"));
    setBackgroundColor(view(), Qt::white);
    // An album of photos only: no camera cell, no videos.
    if (allowPickingImage)
        m_assets = PhotoLibrary::assets();
    // Only when descending order is asked for is the list from PhotoLibrary reversed in place;
    // with allowPickingImage off it stays empty and the grid shows nothing.
    if (!sortAscendingByModificationDate)
        std::reverse(m_assets.begin(), m_assets.end());
    setupGrid();
    setupBottomBar();
    // Set last, so an outside caller of current() finds collectionView() and doneButton() already
    // built.
    currentPicker() = this;
}

void PhotoPickerController::setupGrid()
{
    CollectionViewFlowLayout layout;
    layout.minimumInteritemSpacing = kSpacing;
    layout.minimumLineSpacing = kSpacing;
    // A bar laid over the picker covers the top: the first row starts below it.
    layout.sectionInset = {kSpacing + (navigationBarHidden ? topInset : 0), kSpacing, kSpacing, kSpacing};
    auto* grid = new CollectionView(layout);
    grid->setObjectName(QStringLiteral("photoCollectionView"));
    grid->setBackgroundColor(Qt::white);
    grid->setAllowsSelection(true);
    grid->registerCellClass(QString::fromLatin1(kCellIdentifier), makeCell);
    grid->setDataSource(this);
    grid->setCollectionDelegate(this);
    addSubview(view(), grid);
    // The grid ends kBottomBarHeight above the bottom, so the bar never covers its last row.
    Constraints::make(grid).left(0).right(0).top(0).bottom(-kBottomBarHeight);
    m_collectionView = grid;
    // The data source is set before this first load, so counts and cells come from this object.
    grid->reloadData();
}

void PhotoPickerController::setupBottomBar()
{
    auto* bar = new View;
    bar->setObjectName(QStringLiteral("photoPickerBar"));
    bar->setBackgroundColor(QColor(0xF9, 0xF9, 0xF9));
    addSubview(view(), bar);
    Constraints::make(bar).left(0).right(0).bottom(0).height(kBottomBarHeight);

    auto* done = new Button;
    done->setObjectName(QStringLiteral("doneButton"));
    done->setTitleColor(oKButtonTitleColorNormal, Button::Normal);
    done->setTitleColor(oKButtonTitleColorDisabled, Button::Disabled);
    addSubview(bar, done);
    Constraints::make(done).right(0).top(0).bottom(0).width(kDoneWidth);
    QObject::connect(done, &QAbstractButton::clicked, this, [this] { confirm(); });
    m_doneButton = done;
    // Run once here so the button starts disabled with the plain title.
    refreshDoneButton();
}

void PhotoPickerController::refreshDoneButton()
{
    // Does nothing before setupBottomBar creates the button or after the button has been
    // destroyed.
    if (!m_doneButton)
        return;
    const QString title = QString::fromUtf8(kDoneTitle);
    // Three ticked photos give the title followed by (3); with none the plain title shows and the
    // button is disabled.
    m_doneButton->setTitle(m_ticked.isEmpty() ? title : QStringLiteral("%1(%2)").arg(title).arg(m_ticked.size()));
    m_doneButton->setEnabled(!m_ticked.isEmpty());
}

int PhotoPickerController::numberOfItemsInSection(CollectionView*, int)
{
    return int(m_assets.size());
}

QImage PhotoPickerController::thumbnail(int index)
{
    if (QImage* cached = m_thumbnails.object(index))
        return *cached;
    const QImage image = PhotoLibrary::image(m_assets.at(index), QSize(kThumbnailPixels, kThumbnailPixels));
    // QCache owns the heap copy and deletes it on eviction, while the caller gets its own copy.
    // The cost is at least 1, so an empty decode still counts.
    m_thumbnails.insert(index, new QImage(image), std::max(1, int(image.width()) * int(image.height())));
    return image;
}

CollectionViewCell* PhotoPickerController::cellForItemAtIndexPath(CollectionView* collectionView,
                                                                  const IndexPath& indexPath)
{
    CollectionViewCell* cell =
        collectionView->dequeueReusableCellWithReuseIdentifier(QString::fromLatin1(kCellIdentifier), indexPath);
    const int index = indexPath.item();
    // Cells are reused, so both the image and the badge are reset for every index.
    if (auto* image = cell->findChild<ImageView*>(QStringLiteral("photoImage")))
        image->setImage(Image(thumbnail(index), QFileInfo(m_assets.at(index).path).fileName()));
    if (auto* tick = cell->findChild<Label*>(QStringLiteral("photoTick"))) {
        // Only whether the index is ticked shows on the badge, not its place in the tick order.
        const qsizetype order = m_ticked.indexOf(index);
        tick->setText(order < 0 ? QString() : QString::fromUtf8(kTickMark));
        tick->setBackgroundColor(order < 0 ? QColor(0, 0, 0, 60) : oKButtonTitleColorNormal);
    }
    cell->setSelected(m_ticked.contains(index));
    return cell;
}

QSizeF PhotoPickerController::sizeForItemAtIndexPath(CollectionView* collectionView, const IndexPath&)
{
    const double width = frame(collectionView).width();
    // A 375-wide grid gives floor((375 - 5*2) / 4) = 91 per side; the floor of 1 keeps a
    // too-narrow grid from producing an empty size.
    const double side = std::max(1.0, std::floor((width - (kColumns + 1) * kSpacing) / kColumns));
    return QSizeF(side, side);
}

void PhotoPickerController::didSelectItemAtIndexPath(CollectionView* collectionView, const IndexPath& indexPath)
{
    // The grid's own selection is cleared at once, because the tick list is what records a pick.
    collectionView->deselectItemAtIndexPath(indexPath, false);
    toggleTick(indexPath.item());
}

bool PhotoPickerController::toggleTick(int index)
{
    // Refused after confirm, so taps while the picker closes change nothing.
    if (index < 0 || index >= m_assets.size() || m_finished)
        return false;
    if (m_ticked.contains(index)) {
        // Unticking removes the index wherever it sits and later ticks move up, keeping the list
        // in tick order.
        m_ticked.removeAll(index);
    } else if (m_ticked.size() >= m_maxImagesCount) {
        showLimitMessage();
        return false;
    } else {
        m_ticked << index;
    }
    if (m_collectionView)
        m_collectionView->reloadItemsAtIndexPaths({IndexPath{0, index}});
    refreshDoneButton();
    return true;
}

void PhotoPickerController::showLimitMessage()
{
    Hud* hud = Hud::shared();
    // With no shared HUD no message is shown, but the tick is still refused.
    if (!hud)
        return;
    Hud::Options options;
    options.mode = Hud::Mode::Text;
    options.labelText = QString::fromUtf8(kLimitText).arg(m_maxImagesCount);
    // The shown message schedules its own hide after 1.5 seconds.
    if (QObject* shown = hud->show(view(), options, true))
        hud->hide(shown, true, kLimitMessageTime);
}

void PhotoPickerController::confirm()
{
    if (m_ticked.isEmpty() || m_finished)
        return;
    // Set before the handler runs, so a confirm or toggleTick made from inside it returns at once.
    m_finished = true;
    QList<QImage> photos;
    QList<PhotoAsset> assets;
    for (int index : m_ticked) {
        // A photo that can no longer be read is left out of the pick.
        QImage photo = PhotoLibrary::image(m_assets.at(index));
        if (photo.isNull())
            continue;
        photos << photo;
        assets << m_assets.at(index);
    }
    if (m_finish) {
        // Called through a copy, so the handler stays alive even if the call replaces m_finish.
        const FinishHandler finish = m_finish;
        // The original-photo flag passed is the literal false.
        finish(photos, assets, false);
    }
    // Runs whether or not a handler is set.
    dismissViewController(true);
}

} // namespace platform
