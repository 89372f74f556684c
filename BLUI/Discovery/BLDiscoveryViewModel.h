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
    // of the new page's first section, merged by room id: a room shown
    // already shows its new row in its place (the latest record wins),
    // every other row is appended in the page's order. With nothing on
    // screen yet the new rows alone (each room once), so that a page
    // loaded before any list is not lost.
    static BLTableSectionArray mergeRowNodeArray(const BLTableSectionArray& sections,
                                                 const BLTableSectionArray& lastestArray);
    // The same merge, offered for the notice rows; the upcoming list uses
    // mergeRowNodeArray.
    static BLTableSectionArray mergeLivePrewRowNodeArray(const BLTableSectionArray& sections,
                                                         const BLTableSectionArray& lastestArray);
    // The state colour of a card's strip and avatar ring as six hex digits
    // without "#": "FB5D51" while live (4), "FE879D" before the start (1),
    // "FDB932" in any other state.
    static QString colorStringForSeparatorWithRoomState(qint64 roomState);
    // That colour itself.
    static QColor colorForSeparatorWithRoomState(qint64 roomState);
    // The last decimal digit of the number when its decimal text ("-5"
    // included) has two characters or more, else 0.
    static qint64 lastOneNumber(qint64 number);
    // A separator type by the room id's last digit: 1 for 0, 3, 4, 7; 2 for
    // 1, 6, 8; 3 for 2, 5, 9. Offered; no list uses it.
    static qint64 lastestTypeForSeparatorWithRoomId(qint64 roomId);

private:
    QPointer<BLViewController> m_viewController;
};
