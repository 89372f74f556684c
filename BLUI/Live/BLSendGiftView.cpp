/*
 * Runs a gift sheet: a full-screen, transparent view holds a tap-to-hide cover and a wrapper sheet
 * parked below the screen. The wrapper holds a horizontally paging grid of gift cells, page dots,
 * and a bar with send and charge buttons. Gifts come in through updateGiftsWithArray as shared
 * entries; setGiftEntries rearranges them into fixed pages with sortData, and the grid serves one
 * section per page. A tap marks one entry as m_gift, which the send button hands to the delegate.
 * The charge button's title shows the wallet balance, refreshed after a login notification, and
 * showWithBlock and hide slide the wrapper in and out.
 */
#include "BLUI/Live/BLSendGiftView.h"

#include "BLBusiness/Models/BLGoods.h"
#include "BLBusiness/Services/BLGoodsService.h"
#include "BLCore/BLToast.h"
#include "BLCore/UIFont+BL.h"
#include "BLCore/UIImage+BL.h"
#include "BLUI/Common/BLBlurView.h"
#include "BLUI/Common/BLColorImage.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/UIButton+BL.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Live/BLGiftCell.h"
#include "BLUI/Live/BLLiveCornerMask.h"
#include "BLUI/Common/BLFormatText.h"
#include "BLUI/Shell/BLLoginViewController.h"
#include "BLUI/Wallet/BLWalletBalance.h"
#include "platform/Dispatch.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Control.h"
#include "platform/ui/PageControl.h"

#include <cmath>

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double tabHeight = 49;
    double pageControlWidth = 100;
    double pageControlHeight = 6;
    double sendRight = 12;
    double sendBottom = 9;
    double sendWidth = 60;
    double sendHeight = 30;
    double sendCornerRadius = 2;
    double chargeLeft = 12;
    double chargeBottom = 13;
    double buttonFontSize = 16;
    double chargeIconSpace = 8;
    // Alphas of white for the current page's dot and for the other dots.
    double currentDotAlpha = 0.9;
    double otherDotAlpha = 0.6;
} kSendGiftViewStyle;

QRectF sheetFrame(bool shown)
{
    const QRectF screen = platform::mainScreenBounds();
    // Shown, the sheet's bottom meets the screen's bottom; hidden, its top sits at the screen's
    // bottom, just out of sight.
    const double top = shown ? screen.height() - BLSendGiftView::kHeight : screen.height();
    return QRectF(0, top, screen.width(), BLSendGiftView::kHeight);
}

} // namespace

BLSendGiftView::BLSendGiftView(QWidget* parent)
    : platform::View(parent)
{
    setObjectName(QStringLiteral("giftView"));
    // Spans the whole screen and stays hidden until showWithBlock.
    platform::setFrame(this, platform::mainScreenBounds());
    platform::setBackgroundColor(this, Qt::transparent);
    // QWidget::hide is called directly because the class's own hide would run the slide animation.
    QWidget::hide();
    setupViews();
    // Until the first list: two pages of empty places.
    setGiftEntries(QList<Entry>(kPlaceholderCount));
    // Each successful login refreshes the balance on the charge button.
    m_loginObserver = platform::ObserverToken(platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(BLLoginViewController::kBLLoginSuccessedNotificationKey),
        [this](const platform::Notification&) { updateWallet(); }));
}

BLSendGiftView::~BLSendGiftView() = default;

double BLSendGiftView::lineSpacing(double screenWidth)
{
    // In a horizontal flow, line spacing is the gap between columns. Four cell widths and the two
    // side insets leave three gaps, which share the rest of the screen's width.
    return (screenWidth - 2 * kSideInset - 4 * BLGiftCell::kWidth) / 3;
}

void BLSendGiftView::setupViews()
{
    const QRectF screen = platform::mainScreenBounds();

    // Lies under the wrapper and takes taps on the rest of the screen, which hide the sheet.
    auto* cover = new platform::Control;
    cover->setObjectName(QStringLiteral("coverControl"));
    platform::addSubview(this, cover);
    platform::setFrame(cover, screen);
    BLControl::addActionHandler(cover, [this](platform::Control*) { hide(); });
    m_coverControl = cover;

    auto* wrapper = new platform::View;
    wrapper->setObjectName(QStringLiteral("wrapperView"));
    platform::addSubview(this, wrapper);
    // Starts below the screen; only its frame is animated later.
    platform::setFrame(wrapper, sheetFrame(false));
    m_wrapperView = wrapper;

    auto* blur = new BLBlurView(1);
    platform::addSubview(wrapper, blur);
    platform::Constraints::make(blur).edges();

    setupGrid();
    setupTabView();
}

void BLSendGiftView::setupGrid()
{
    platform::CollectionViewFlowLayout layout;
    layout.itemSize = QSizeF(BLGiftCell::kWidth, BLGiftCell::kHeight);
    layout.minimumInteritemSpacing = kItemSpacing;
    layout.minimumLineSpacing = lineSpacing(platform::mainScreenBounds().width());
    layout.sectionInset = {kTopInset, kSideInset, kTopInset, kSideInset};
    // Horizontal flow fills each column before the next one, which is why sortData reorders each
    // page.
    layout.scrollDirection = platform::CollectionViewFlowLayout::ScrollDirection::Horizontal;

    auto* grid = new platform::CollectionView(layout);
    grid->setObjectName(QStringLiteral("collectionView"));
    // Pages by the grid's width, which scrollViewDidScroll takes to be the screen's width.
    grid->setPagingEnabled(true);
    grid->setShowsHorizontalScrollIndicator(false);
    grid->setShowsVerticalScrollIndicator(false);
    platform::setBackgroundColor(grid, Qt::transparent);
    grid->registerCellClass(QString::fromLatin1(BLGiftCell::kReuseIdentifier),
                            [](const QString& identifier) { return new BLGiftCell(identifier); });
    grid->setDataSource(this);
    grid->setCollectionDelegate(this);
    platform::addSubview(m_wrapperView, grid);
    // Leaves kGridBottomGap under the grid for the page dots and the bar.
    platform::Constraints::make(grid).left(0).top(0).right(0).bottom(-kGridBottomGap);
    m_collectionView = grid;

    auto* pages = new platform::PageControl;
    pages->setObjectName(QStringLiteral("pageControl"));
    pages->setCurrentPageIndicatorTintColor(BLColors::withAlpha(Qt::white, kSendGiftViewStyle.currentDotAlpha));
    pages->setPageIndicatorTintColor(BLColors::withAlpha(Qt::white, kSendGiftViewStyle.otherDotAlpha));
    platform::addSubview(m_wrapperView, pages);
    platform::Constraints::make(pages)
        .top(platform::bottomOf(grid))
        .centerX()
        .size(kSendGiftViewStyle.pageControlWidth, kSendGiftViewStyle.pageControlHeight);
    m_pageControl = pages;
}

void BLSendGiftView::setupTabView()
{
    auto* bar = new platform::View;
    bar->setObjectName(QStringLiteral("tabView"));
    platform::setBackgroundColor(bar, Qt::transparent);
    platform::addSubview(m_wrapperView, bar);
    platform::Constraints::make(bar).left(0).bottom(0).right(0).height(kSendGiftViewStyle.tabHeight);
    m_tabView = bar;

    auto* send = new platform::Button;
    send->setObjectName(QStringLiteral("sendButton"));
    send->setTitle(BLFormatText::localized(kSendTitle));
    send->setTitleColor(Qt::white);
    send->setTitleFont(BLFont::fontOfSize(kSendGiftViewStyle.buttonFontSize));
    send->setBackgroundImage(BLColorImage::onePixel(BLColors::kTheme), platform::Button::Normal);
    send->setBackgroundImage(BLColorImage::onePixel(BLColors::kThemePressed), platform::Button::Highlighted);
    BLLiveCornerMask::apply(send, kSendGiftViewStyle.sendCornerRadius);
    platform::addSubview(bar, send);
    platform::Constraints::make(send).right(-kSendGiftViewStyle.sendRight).bottom(-kSendGiftViewStyle.sendBottom)
        .size(kSendGiftViewStyle.sendWidth, kSendGiftViewStyle.sendHeight);
    BLControl::addActionHandler(send, [this](platform::Control*) { sendButtonClicked(); });
    m_sendButton = send;

    auto* charge = new platform::Button;
    charge->setObjectName(QStringLiteral("purchaseButton"));
    charge->setTitle(BLFormatText::localized(kChargeTitle));
    charge->setTitleFont(BLFont::fontOfSize(kSendGiftViewStyle.buttonFontSize));
    charge->setTitleColor(BLColors::kTheme);
    charge->setBackgroundColor(Qt::transparent);
    charge->setImage(platform::Image::named(QString::fromLatin1(kChargeIcon)));
    // The gap between icon and title belongs to the button's own size, so a
    // longer balance title is not cut.
    const double iconHalfSpace = kSendGiftViewStyle.chargeIconSpace / 2;
    // Half the icon gap on each side, giving the full gap in total.
    charge->setContentEdgeInsets({0, iconHalfSpace, 0, iconHalfSpace});
    BLButton::layoutButtonWithImageStyle(charge, 1, kSendGiftViewStyle.chargeIconSpace);
    platform::addSubview(bar, charge);
    // Shifted left by half the gap, so the button's content starts at chargeLeft.
    platform::Constraints::make(charge).left(kSendGiftViewStyle.chargeLeft - iconHalfSpace)
        .bottom(-kSendGiftViewStyle.chargeBottom);
    BLControl::addActionHandler(charge, [this](platform::Control*) { purchaseButtonClicked(); });
    m_purchaseButton = charge;
}

// ---- Showing and hiding ----------------------------------------------------------

void BLSendGiftView::showWithBlock(std::function<void()> completion)
{
    // Shown and raised before the slide starts, so the slide is visible.
    QWidget::show();
    raise();
    if (m_coverControl)
        m_coverControl->show();
    QPointer<platform::View> wrapper = m_wrapperView;
    // The completion runs when the slide ends, if one was given.
    platform::animate(kAnimationDuration, [&] { platform::setFrame(wrapper, sheetFrame(true)); },
                      [completion = std::move(completion)](bool) {
                          if (completion)
                              completion();
                      });
}

void BLSendGiftView::hide()
{
    QPointer<BLSendGiftView> self(this);
    QPointer<platform::View> wrapper = m_wrapperView;
    // The view and cover are hidden only after the slide, and the completion holds the view weakly
    // in case it is destroyed meanwhile.
    platform::animate(kAnimationDuration, [&] { platform::setFrame(wrapper, sheetFrame(false)); },
                      [self](bool) {
                          if (!self)
                              return;
                          // QWidget::hide, because calling this class's hide here would start the
                          // slide again.
                          self->QWidget::hide();
                          if (self->m_coverControl)
                              self->m_coverControl->hide();
                      });
}

// ---- The list and the wallet -------------------------------------------------------

void BLSendGiftView::updateGiftsWithArray(const QList<BLGoods>& gifts)
{
    QList<Entry> entries;
    entries.reserve(gifts.size());
    for (const BLGoods& gift : gifts)
        entries << std::make_shared<const BLGoods>(gift);
    setGiftEntries(entries);
}

void BLSendGiftView::setGiftEntries(const QList<Entry>& entries)
{
    // The selection is cleared because its entry is not part of the new list.
    m_gift.reset();
    m_giftArray = entries;
    // Pages = ceil(count / kItemsPerPage); no gifts gives zero pages.
    m_section = std::ceil(double(m_giftArray.size()) / kItemsPerPage);
    if (m_pageControl)
        m_pageControl->setNumberOfPages(int(m_section));
    m_resultArray = sortData(m_giftArray);
    if (m_collectionView)
        m_collectionView->reloadData();
}

QList<BLSendGiftView::Page> BLSendGiftView::sortData(const QList<Entry>& gifts)
{
    QList<Page> pages;
    const qsizetype count = gifts.size();
    for (qsizetype first = 0; first < count; first += kItemsPerPage) {
        // Items actually available on this page; only the last page can have fewer than
        // kItemsPerPage.
        const qsizetype items = std::min<qsizetype>(kItemsPerPage, count - first);
        Page page;
        for (int slot = 0; slot < kItemsPerPage; ++slot) {
            // In a horizontal flow with two rows, slots run down each column: slots 0, 1, 2, 3
            // take items 0, 4, 1, 5, so the top row reads 0, 1, 2… and the bottom row continues
            // from 4.
            const int item = slot / 2 + (slot % 2) * 4;
            // Slots past the last gift get a null entry, so each page has exactly kItemsPerPage
            // slots.
            page << (item < items ? gifts.at(first + item) : Entry());
        }
        pages << page;
    }
    return pages;
}

void BLSendGiftView::updateWalletWith(qint64 gold)
{
    if (!m_purchaseButton)
        return;
    m_purchaseButton->setTitle(BLFormatText::filled(BLFormatText::localized(kWalletFormat), {QString::number(gold)}));
    // Laid out again because the new title's width changes where image and title sit.
    BLButton::layoutButtonWithImageStyle(m_purchaseButton, 1, kSendGiftViewStyle.chargeIconSpace);
    m_purchaseButton->updateGeometry();
}

void BLSendGiftView::updateWallet()
{
    QPointer<BLSendGiftView> self(this);
    // Answers may arrive on any thread, so the title is set through the main queue.
    BLGoodsService::fetchWalletBalanceWithCallback([self](const BLAnswer<BLGoodsService::Balance>& answer) {
        // A failed answer keeps the title as it is.
        if (!answer.succeeded() || !answer.value)
            return;
        platform::dispatch::onMain([self, balance = *answer.value] {
            // Taken on the main thread, in order with the charge notices.
            const std::optional<qint64> gold = BLWalletBalance::goldToShow(balance);
            if (self && gold)
                self->updateWalletWith(*gold);
        });
    });
}

// ---- The grid ------------------------------------------------------------------------

int BLSendGiftView::numberOfSectionsInCollectionView(platform::CollectionView*)
{
    return int(m_resultArray.size());
}

int BLSendGiftView::numberOfItemsInSection(platform::CollectionView*, int)
{
    // Every page serves all its slots; padding slots show as empty cells.
    return kItemsPerPage;
}

BLSendGiftView::Entry BLSendGiftView::entryAt(const platform::IndexPath& indexPath) const
{
    // An out-of-range section or row gives null, which callers show as empty or ignore.
    if (indexPath.section < 0 || indexPath.section >= m_resultArray.size())
        return nullptr;
    const Page& page = m_resultArray.at(indexPath.section);
    if (indexPath.row < 0 || indexPath.row >= page.size())
        return nullptr;
    return page.at(indexPath.row);
}

platform::CollectionViewCell* BLSendGiftView::cellForItemAtIndexPath(platform::CollectionView* collectionView,
                                                                     const platform::IndexPath& indexPath)
{
    auto* cell = static_cast<BLGiftCell*>(collectionView->dequeueReusableCellWithReuseIdentifier(
        QString::fromLatin1(BLGiftCell::kReuseIdentifier), indexPath));
    if (const Entry entry = entryAt(indexPath))
        cell->showGift(*entry, entry == m_gift);
    else
        cell->showEmpty();
    return cell;
}

void BLSendGiftView::didSelectItemAtIndexPath(platform::CollectionView* collectionView,
                                              const platform::IndexPath& indexPath)
{
    if (const Entry entry = entryAt(indexPath)) {
        // Tapping the selected gift clears the selection, and tapping another selects that one.
        // The visible cell is marked at once, and the reload then redraws every cell's mark from
        // m_gift. Empty slots only trigger the reload.
        const bool again = entry == m_gift;
        m_gift = again ? nullptr : entry;
        if (auto* cell = qobject_cast<BLGiftCell*>(collectionView->cellForItemAtIndexPath(indexPath)))
            cell->setMarked(!again);
    }
    collectionView->reloadData();
}

void BLSendGiftView::scrollViewDidScroll(platform::ScrollView* scrollView)
{
    const double width = platform::mainScreenBounds().width();
    if (width <= 0 || !m_pageControl)
        return;
    // Worked example: an offset of 400 on a 375-wide screen gives floor(1.07) = 1, the second
    // page.
    m_pageControl->setCurrentPage(int(std::floor(scrollView->contentOffset().x() / width)));
}

// ---- The buttons ---------------------------------------------------------------------------

void BLSendGiftView::sendButtonClicked()
{
    // With nothing selected, a toast asks for a choice and nothing is sent.
    if (!m_gift) {
        BLToast::showToast(BLFormatText::localized(kNoGiftSelected), this);
        return;
    }
    BLSendGiftViewDelegate* delegate = m_delegate.get();
    // The delegate is held through m_delegate, and the call is made only if it answers for that
    // method.
    if (!delegate || !delegate->answersSendButtonClikedWithGift())
        return;
    // The delegate may hand the panel a new list before this returns.
    const Entry gift = m_gift;
    delegate->sendButtonClikedWithGift(*gift);
    // Each send clears the selection, so the next send needs a new tap.
    m_gift.reset();
    if (m_collectionView)
        m_collectionView->reloadData();
}

void BLSendGiftView::purchaseButtonClicked()
{
    BLSendGiftViewDelegate* delegate = m_delegate.get();
    // The charge button does nothing without a delegate that answers for goToChargeView.
    if (delegate && delegate->answersGoToChargeView())
        delegate->goToChargeView();
}
