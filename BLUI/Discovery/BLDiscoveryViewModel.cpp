/*
 * Turns discovery and upcoming-live data into table sections of BLDiscoveryRowNode rows, with each
 * text computed once when the row is built, and merges a new page into the shown rows by room id.
 * Row taps go through BLDiscoveryRoutes, so the jump table decides what opens. Every builder and
 * merge returns exactly one section, and no section after the first is read.
 */
#include "BLUI/Discovery/BLDiscoveryViewModel.h"

#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLClick.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLTimeUtil.h"
#include "BLCore/BLToast.h"
#include "BLCore/NSString+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Discovery/BLDiscoveryCell.h"
#include "BLUI/Discovery/BLDiscoveryRowNode.h"
#include "BLUI/Discovery/BLDiscoveryRoutes.h"
#include "BLUI/Discovery/BLLivePrewCell.h"
#include "BLUI/Common/BLFormatText.h"
#include "platform/ui/NavigationController.h"

#include <QHash>

#include <memory>

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    const char* notStartedFormat = " %@";
    const char* peopleFormat = " %@人 ";
    const char* freeText = "免费";
    const char* priceFormat = "￥%@";
    const char* boughtFormat = "%@人已购买";
    // More of a title than a row can ever show is not kept, measured or drawn;
    // the room itself keeps its whole title.
    qsizetype shownTitleLength = 128;
} kDiscoveryModelStyle;

// Keeps at most 128 UTF-16 units. If the last kept unit is a high surrogate it is dropped too, so
// a surrogate pair is never split: a 200-unit title whose 128th unit starts a pair comes back with
// 127 units.
QString shownTitle(const QString& title)
{
    if (title.size() <= kDiscoveryModelStyle.shownTitleLength)
        return title;
    qsizetype cut = kDiscoveryModelStyle.shownTitleLength;
    if (title.at(cut - 1).isHighSurrogate())
        --cut;
    return title.left(cut);
}

// A format text, looked up, with its one value.
QString filled(const char* format, const QString& value)
{
    return BLFormatText::filled(BLFormatText::localized(format), {value});
}

QString relativeTime(qint64 milliseconds)
{
    return BLTimeUtil::formatTimeStringBetweenNowAndTimeInterval(double(milliseconds));
}

// The cover badge: the start time before the live, then who listens or
// listened. The blanks belong to the texts.
QString badgeText(const BLRoom& room)
{
    switch (room.roomState()) {
    case BLRoom::NotStarted:
        return filled(kDiscoveryModelStyle.notStartedFormat, relativeTime(room.liveStartTime()));
    case BLRoom::Living:
    case BLRoom::LivingAgain:
        return filled(kDiscoveryModelStyle.peopleFormat, BLString::stringWithCount(room.onlineUserCount()));
    default:
        return filled(kDiscoveryModelStyle.peopleFormat, BLString::stringWithCount(room.joinedUserCount()));
    }
}

void showFailure(const QString& message)
{
    BLToast::showToast(message);
}

std::shared_ptr<BLDiscoveryRowNode> cardRow(const BLRoom& room, const std::optional<BLUser>& user, bool paid)
{
    // A missing user becomes a default BLUser, so the host fields below take whatever a default
    // user holds.
    const BLUser host = user.value_or(BLUser());
    auto row = std::make_shared<BLDiscoveryRowNode>();
    row->setRoomId(room.roomID());
    row->setHeight(BLDiscoveryCell::heightOfDefault());
    // A room without a background image uses the host's avatar as its cover.
    row->setCoverImageURL(room.backgroundImageURLString().isEmpty() ? host.headImageURL()
                                                                     : room.backgroundImageURLString());
    row->setType(room.roomState());
    row->setLiveCount(badgeText(room));
    row->setTitle(shownTitle(room.title()));
    row->setHeadImageURL(host.headImageURL());
    row->setName(host.name());
    row->setIsFree(room.isFree());
    // A free room shows freeText with a bare bought count; a paid room formats both its price and
    // its count.
    if (room.isFree()) {
        row->setPrice(BLLocalizedString(QString::fromUtf8(kDiscoveryModelStyle.freeText)));
        row->setBoughtCount(QString::number(room.boughtUserCount()));
    } else {
        row->setPrice(filled(kDiscoveryModelStyle.priceFormat, room.priceString()));
        row->setBoughtCount(filled(kDiscoveryModelStyle.boughtFormat, BLString::stringWithCount(room.boughtUserCount())));
    }
    row->setColor(BLDiscoveryViewModel::colorForSeparatorWithRoomState(room.roomState()));
    row->setTime(relativeTime(room.liveStartTime()));
    // The tap copies room, user and paid into the lambda. It opens the room with no close block,
    // passes true for isForceRequstRoom and shows any failure message as a toast.
    row->setActionBlock([room, user, paid](BLTableRowNode*) {
        BLClick::event(QString::fromLatin1(BLDiscoveryViewModel::kCardTapEvent));
        BLDiscoveryRoutes::jumpLiveRoom(room, user, paid, nullptr, true, showFailure);
    });
    row->setBlock([user] {
        // A tap opens nothing when there is no user or when the avatar is the signed-in user's
        // own.
        if (!user || user->uid() == BLUserInfo::uid())
            return;
        BLDiscoveryRoutes::jumpUserDetailViewController(user->uid());
    });
    return row;
}

qint64 roomIdOf(const BLTableRowNodePtr& row)
{
    const auto* discoveryRow = dynamic_cast<const BLDiscoveryRowNode*>(row.get());
    // A row of any other type counts as room 0.
    return discoveryRow ? discoveryRow->roomId() : 0;
}

BLTableSectionArray oneSection(const QList<BLTableRowNodePtr>& rows)
{
    auto section = std::make_shared<BLTableSectionNode>();
    section->setRowNodeArray(rows);
    return {section};
}

} // namespace

BLTableSectionArray BLDiscoveryViewModel::buildDiscoveryArrayWith(const QList<BLDiscovery>& list) const
{
    QList<BLTableRowNodePtr> rows;
    for (const BLDiscovery& entry : list) {
        // Entries without a room are skipped, so the list can have fewer rows than entries.
        if (entry.room())
            rows.append(cardRow(*entry.room(), entry.user(), entry.isPaid()));
    }
    return oneSection(rows);
}

BLTableSectionArray BLDiscoveryViewModel::buildLivePrewArrayWithData(const QList<BLAnthor>& list) const
{
    QList<BLTableRowNodePtr> rows;
    for (const BLAnthor& entry : list) {
        const BLRoom room = entry.room();
        const BLUser user = entry.user();
        auto row = std::make_shared<BLDiscoveryRowNode>();
        row->setRoomId(room.roomID());
        row->setHeight(BLLivePrewCell::heightOfDefault());
        row->setHeadImageURL(user.headImageURL());
        row->setTitle(shownTitle(room.title()));
        row->setName(user.name());
        row->setLiveCount(relativeTime(room.liveStartTime()));
        // Captured as a QPointer, so the close block pops only while the list screen and its
        // navigation controller still exist.
        QPointer<BLViewController> list = m_viewController;
        row->setActionBlock([room, user, list](BLTableRowNode*) {
            // The room screen pops itself back to this list.
            auto close = [list] {
                if (list && list->navigationController())
                    list->navigationController()->popViewController(true);
            };
            // Here paid comes from the room itself.
            BLDiscoveryRoutes::jumpLiveRoom(room, user, room.isPaid(), close, true, showFailure);
        });
        rows.append(row);
    }
    return oneSection(rows);
}

BLTableSectionArray BLDiscoveryViewModel::mergeRowNodeArray(const BLTableSectionArray& sections,
                                                            const BLTableSectionArray& lastestArray)
{
    QList<BLTableRowNodePtr> rows;
    // The shown rows come only from the first section, and an empty or null one starts from no
    // rows. A missing latest section returns the shown rows unchanged in a new section.
    if (!sections.isEmpty() && sections.first())
        rows = sections.first()->rowNodeArray();
    if (lastestArray.isEmpty() || !lastestArray.first())
        return oneSection(rows);
    // Where each room shows; a hash, so that a merge stays linear however
    // long the list grows.
    QHash<qint64, qsizetype> rowOfRoom;
    rowOfRoom.reserve(rows.size() + lastestArray.first()->rowNodeArray().size());
    for (qsizetype at = 0; at < rows.size(); ++at)
        rowOfRoom.insert(roomIdOf(rows.at(at)), at);
    for (const BLTableRowNodePtr& row : lastestArray.first()->rowNodeArray()) {
        const auto shown = rowOfRoom.constFind(roomIdOf(row));
        if (shown != rowOfRoom.cend()) {
            // A known room is replaced in place and keeps its position: shown rooms 5, 7 merged
            // with 7', 9 give 5, 7', 9.
            rows[*shown] = row;
            continue;
        }
        // Recorded before appending, so a repeated id later in the same page replaces this new row
        // instead of adding a second one.
        rowOfRoom.insert(roomIdOf(row), rows.size());
        rows.append(row);
    }
    return oneSection(rows);
}

BLTableSectionArray BLDiscoveryViewModel::mergeLivePrewRowNodeArray(const BLTableSectionArray& sections,
                                                                    const BLTableSectionArray& lastestArray)
{
    return mergeRowNodeArray(sections, lastestArray);
}

QString BLDiscoveryViewModel::colorStringForSeparatorWithRoomState(qint64 roomState)
{
    // QColor::name gives #rrggbb; dropping the hash sign and upper-casing gives a form like
    // E8E8E8.
    return colorForSeparatorWithRoomState(roomState).name(QColor::HexRgb).mid(1).toUpper();
}

qint64 BLDiscoveryViewModel::lastOneNumber(qint64 number)
{
    const QString text = QString::number(number);
    // Only numbers of two or more characters give their last digit: 7 gives 0, 1236 gives 6, and
    // -5, which is two characters, gives 5.
    return text.size() >= 2 ? text.back().digitValue() : 0;
}

qint64 BLDiscoveryViewModel::lastestTypeForSeparatorWithRoomId(qint64 roomId)
{
    // The id's last digit picks the type: 1236 ends in 6 and gives 2, 1239 gives 3, and a
    // one-digit id counts as 0 and so gives 1.
    switch (lastOneNumber(roomId)) {
    case 1:
    case 6:
    case 8:
        return 2;
    case 2:
    case 5:
    case 9:
        return 3;
    default: // 0, 3, 4, 7
        return 1;
    }
}

QColor BLDiscoveryViewModel::colorForSeparatorWithRoomState(qint64 roomState)
{
    // Only Living gets the theme colour; LivingAgain, and any other state except NotStarted, gets
    // the replay colour.
    if (roomState == BLRoom::Living)
        return BLColors::kTheme;
    if (roomState == BLRoom::NotStarted)
        return BLColors::kRoomNotStarted;
    return BLColors::kRoomReplay;
}
