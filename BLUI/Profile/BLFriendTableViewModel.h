#pragma once
// Turns users of a follow, fan or resident-host list into table rows
// (BLFriendRowNode) and keeps them as the table's data: one section after
// the first reset, whose rows later pages append to. The screen hands the
// same data to its table on every reload.
#include "BLBusiness/Models/BLFriend.h"
#include "BLUI/Common/BLTableSectionNode.h"
#include "BLUI/Profile/BLFriendRowNode.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableView.h"

#include <QList>

#include <functional>

class BLFriendTableViewModel {
public:
    using Callback = std::function<void(const BLTableData& data)>;

    static constexpr const char* kNoIntroduction = "暂无简介";

    BLFriendTableViewModel() = default;

    const BLTableData& data() const { return m_data; }

    // One new section of the users' rows in place of what was there.
    void resetTableData(const QList<BLFriend>& friends, const Callback& callback = {});
    // The users' rows after the first section's; dropped while there is no
    // section yet. The callback runs either way.
    void addToTableData(const QList<BLFriend>& friends, const Callback& callback = {});
    // Marks the rows of the user followed or not and answers where they
    // are: a follow answer finds the rows of the user it was about,
    // whatever the table shows by then (cells are reused on scroll and
    // reload).
    QList<platform::IndexPath> setFollowOfUser(qint64 userID, bool followed);
    // Where the rows of the user are.
    QList<platform::IndexPath> rowsOfUser(qint64 userID) const;
    // The cells of the table that show the user's rows take the rows'
    // follow state (whether their buttons take taps is the follow
    // requests' to say).
    template<class Cell>
    void showFollowOfUser(platform::TableView* table, qint64 userID) const
    {
        if (!table)
            return;
        for (const platform::IndexPath& row : rowsOfUser(userID)) {
            if (auto* cell = qobject_cast<Cell*>(table->cellForRowAtIndexPath(row))) {
                cell->setupFollowButton(rowNodeAt(row).isFollowed());
            }
        }
    }
    // One row per user, in order.
    static QList<BLTableRowNodePtr> parseModelToRowNode(const QList<BLFriend>& friends);

private:
    const BLFriendRowNode& rowNodeAt(const platform::IndexPath& row) const;

    BLTableData m_data = BLMakeTableData();
};
