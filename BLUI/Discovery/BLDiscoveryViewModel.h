#pragma once
// Builds the rows of the discovery lists from the service's records and
// merges a further page into the rows on screen. Every text of a row is
// made here, once; rows are not changed afterwards. Room cards (feeds) and
// notice rows (upcoming lives) carry their taps: a card opens its room with
// a fresh look-up, its avatar the host's page (not one's own); a notice row
// opens its room with a close callback that pops the room back to the list.
//
// A record without a room makes no row: there is nothing it could show or
// open. A row keeps at most the first 128 characters of a title, enough for
// any card, so that a huge title neither freezes nor floods the list. Main
// thread only.
#include "BLBusiness/Models/BLAnthor.h"
#include "BLBusiness/Models/BLDiscovery.h"
#include "BLUI/Common/BLTableSectionNode.h"
#include "BLUI/Common/BLViewController.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>

class BLDiscoveryViewModel {
public:
    static constexpr const char* kCardTapEvent = "click_find_roomcard";

    BLViewController* viewController() const { return m_viewController; }
    void setViewController(BLViewController* controller) { m_viewController = controller; }

    // Exactly one section: a card row per record, in order.
    BLTableSectionArray buildDiscoveryArrayWith(const QList<BLDiscovery>& list) const;
    // Exactly one section: a notice row per record, in order.
    BLTableSectionArray buildLivePrewArrayWithData(const QList<BLAnthor>& list) const;
    // One new section: the rows of the first section on screen, then those
    // of the new page's first section. With nothing on screen yet the new
    // rows alone, so that a page loaded before any list is not lost.
    static BLTableSectionArray mergeRowNodeArray(const BLTableSectionArray& sections,
                                                 const BLTableSectionArray& lastestArray);
    // The brand red while live, pink before the start, orange in any other
    // state.
    static QColor colorForSeparatorWithRoomState(qint64 roomState);

private:
    QPointer<BLViewController> m_viewController;
};
