/*
 * Builds the live-list table rows from rooms and keeps them in one section of the model's table
 * data. resetTableData replaces everything with a fresh section holding the given rooms.
 * addToTableData appends more rows to that same section. Both hand the resulting data to the
 * callback. Each row node is filled by rowNodeForRoom, using the texts prepared by the helpers
 * above. A reset must come first: until a section exists, added pages are dropped.
 */
#include "BLUI/Profile/BLLiveListTableViewModel.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/BLTimeUtil.h"
#include "BLCore/NSString+BL.h"
#include "BLUI/Common/BLFormatText.h"

#include <cstdlib>

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    const char* priceFormat = "¥ %.1f";
    const char* joinedFormat = "%@人 ";
    const char* notStartedFormat = " %@";
    const char* boughtFormat = "%@人已购买";
} kLiveListModelStyle;

QString relativeStart(const BLRoom& room)
{
    return BLTimeUtil::formatTimeStringBetweenNowAndTimeInterval(double(room.liveStartTime()));
}

// A not-started room shows its start time relative to now. A live room (state 4 or 11) shows how
// many are online. Any other state shows how many joined, as formatted by stringWithCount.
QString joinedCountText(const BLRoom& room)
{
    if (room.roomState() == BLLiveListTableViewModel::kStateNotStarted)
        return BLFormatText::filled(QString::fromUtf8(kLiveListModelStyle.notStartedFormat), {relativeStart(room)});
    const qint64 count = BLLiveListTableViewModel::isLiveState(room.roomState()) ? room.onlineUserCount()
                                                                                 : room.joinedUserCount();
    return BLFormatText::filled(BLFormatText::localized(kLiveListModelStyle.joinedFormat), {BLString::stringWithCount(count)});
}

} // namespace

void BLLiveListTableViewModel::resetTableData(const QList<BLRoom>& rooms, const std::optional<BLUser>& user,
                                              const Callback& callback)
{
    m_data->clear();
    auto section = std::make_shared<BLTableSectionNode>();
    section->setRowNodeArray(parseModelToRowNode(rooms, user));
    m_data->append(section);
    if (callback)
        callback(m_data);
}

void BLLiveListTableViewModel::addToTableData(const QList<BLRoom>& rooms, const std::optional<BLUser>& user,
                                              const Callback& callback)
{
    // With no section yet, the new rows are discarded, yet the callback below still receives the
    // unchanged data.
    if (!m_data->isEmpty())
        m_data->first()->rowNodeArray().append(parseModelToRowNode(rooms, user));
    if (callback)
        callback(m_data);
}

QList<BLTableRowNodePtr> BLLiveListTableViewModel::parseModelToRowNode(const QList<BLRoom>& rooms,
                                                                      const std::optional<BLUser>&)
{
    QList<BLTableRowNodePtr> rows;
    rows.reserve(rooms.size());
    for (const BLRoom& room : rooms)
        rows.append(rowNodeForRoom(room));
    return rows;
}

BLLiveListRowNodePtr BLLiveListTableViewModel::rowNodeForRoom(const BLRoom& room)
{
    auto node = std::make_shared<BLLiveListRowNode>();
    node->setRoom(room);
    node->setRoomID(room.roomID());
    node->setBackgroundImageURL(room.backgroundImageURLString());
    node->setLiveState(room.roomState());
    node->setFree(room.isFree());
    node->setJoinedCount(joinedCountText(room));
    // The price is turned into text with exactly one decimal before filling, so a price of 9
    // becomes 9.0.
    node->setPrice(BLFormatText::filled(BLFormatText::localized(kLiveListModelStyle.priceFormat), {QString::number(room.price(), 'f', 1)}));
    node->setPayedCount(BLFormatText::filled(BLFormatText::localized(kLiveListModelStyle.boughtFormat), {QString::number(room.boughtUserCount())}));
    node->setTitle(room.title());
    node->setTime(relativeStart(room));
    return node;
}

qint64 BLLiveListTableViewModel::lastOneNumber(qint64 number)
{
    // Numbers from -9 to 9 give 0; otherwise the absolute value of the remainder is taken, so 123
    // gives 3 and -47 gives 7.
    if (number > -10 && number < 10)
        return 0;
    return std::llabs(number % 10);
}
