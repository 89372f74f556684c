#pragma once
// Turns a user's rooms into the rows of the user pages (BLLiveListRowNode)
// and keeps them as the table's data: one section after the first reset,
// whose rows later pages append to.
#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Models/BLUser.h"
#include "BLUI/Common/BLTableSectionNode.h"
#include "BLUI/Profile/BLLiveListRowNode.h"

#include <QList>

#include <functional>
#include <optional>

class BLLiveListTableViewModel {
public:
    using Callback = std::function<void(const BLTableData& data)>;

    // The room states a row tells apart.
    static constexpr qint64 kStateNotStarted = 1;
    static constexpr qint64 kStateLive = 4;
    static constexpr qint64 kStateLiveAgain = 11;
    static bool isLiveState(qint64 state) { return state == kStateLive || state == kStateLiveAgain; }

    const BLTableData& data() const { return m_data; }

    // The user is not used by the rows; the pages pass the one they show.
    void resetTableData(const QList<BLRoom>& rooms, const std::optional<BLUser>& user,
                        const Callback& callback = {});
    void addToTableData(const QList<BLRoom>& rooms, const std::optional<BLUser>& user,
                        const Callback& callback = {});
    static QList<BLTableRowNodePtr> parseModelToRowNode(const QList<BLRoom>& rooms,
                                                        const std::optional<BLUser>& user = std::nullopt);
    static BLLiveListRowNodePtr rowNodeForRoom(const BLRoom& room);

    // The last decimal digit of the number, or 0 below two digits.
    static qint64 lastOneNumber(qint64 number);

private:
    BLTableData m_data = BLMakeTableData();
};
