/*
 * Builds the banner's parts once, using the strip row's helper at 16-point type, and refills them
 * on each setGift.
 */
#include "BLUI/Live/BLShowReceiveGiftView.h"

BLShowReceiveGiftView::BLShowReceiveGiftView(const QRectF& frame, QWidget* parent)
    : platform::View(parent)
{
    setObjectName(QStringLiteral("showReceiveGiftView"));
    platform::setBackgroundColor(this, Qt::transparent);
    // A null frame, the default, leaves the view's geometry to whoever places it.
    if (!frame.isNull())
        platform::setFrame(this, frame);
    m_parts = BLReceiveGiftCell::buildParts(this, kFontSize);
}

void BLShowReceiveGiftView::setGift(const BLGoods& gift)
{
    m_gift = gift;
    BLReceiveGiftCell::fillParts(m_parts, gift);
}
