/*
 * Adds a 44 x 44 close button with normal and highlighted images to a page's view, 20 points from
 * the top at the right edge.
 */
#include "BLUI/Common/BLPresentedPage.h"

#include "BLUI/Common/BLViewController.h"
#include "BLUI/Common/UIButton+BL.h"
#include "platform/ui/ConstraintLayout.h"

#include <QPointer>

namespace BLPresentedPage {

platform::Button* addCloseButton(BLViewController* page)
{
    auto* close = new platform::Button;
    close->setObjectName(QStringLiteral("closeButton"));
    BLButton::setImageNormalNameHighlightedName(close, QStringLiteral("icon_bro_connect_close_n"),
                                                QStringLiteral("icon_bro_connect_close_p"));
    platform::addSubview(page->view(), close);
    platform::Constraints::make(close).top(20).right(0).size(44, 44);
    QPointer<BLViewController> weakPage(page);
    // The page is the connection's context, so the connection ends with the page, and the weak
    // check covers a tap that arrives during teardown. Dismissal is animated.
    QObject::connect(close, &platform::Control::clicked, page, [weakPage] {
        if (weakPage)
            weakPage->dismissViewController(true);
    });
    return close;
}

} // namespace BLPresentedPage
