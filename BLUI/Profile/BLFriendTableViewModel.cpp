/*
 * Builds one row node per friend record and keeps the nodes in m_data, a list of section nodes
 * that these methods keep at one section at most. A reset replaces the section, an add appends to
 * it, and follow changes find a user's rows by user ID across all sections, so a user shown twice
 * is updated in every row.
 */
#include "BLUI/Profile/BLFriendTableViewModel.h"

#include "BLCore/BLLocalization.h"

namespace {

BLFriendRowNodePtr rowNodeFor(const BLFriend& record)
{
    const BLUser& user = record.user();
    auto node = std::make_shared<BLFriendRowNode>();
    node->setUserID(user.uid());
    // The user's name fills both the title, which the cell shows, and the name.
    node->setTitle(user.name());
    node->setName(user.name());
    node->setSubTitle(user.introduction());
    node->setAvatarURL(user.headImageURL());
    node->setFollow(record.isFollow());
    // A user without statistics falls back to a default-constructed BLStatisticInfo for both
    // counts.
    const BLStatisticInfo statistics = user.statisticInfo().value_or(BLStatisticInfo());
    node->setLiveCount(QString::number(statistics.room()));
    node->setFansCount(QString::number(statistics.fans()));
    // The introduction is kept twice: as received in subTitle, and with kNoIntroduction in its
    // place when empty in desc.
    node->setDesc(user.introduction().isEmpty()
                      ? BLLocalizedString(QString::fromUtf8(BLFriendTableViewModel::kNoIntroduction))
                      : user.introduction());
    return node;
}

} // namespace

void BLFriendTableViewModel::resetTableData(const QList<BLFriend>& friends, const Callback& callback)
{
    // Clearing first is what keeps the data at one section after every reset.
    m_data->clear();
    auto section = std::make_shared<BLTableSectionNode>();
    section->setRowNodeArray(parseModelToRowNode(friends));
    m_data->append(section);
    if (callback)
        callback(m_data);
}

void BLFriendTableViewModel::addToTableData(const QList<BLFriend>& friends, const Callback& callback)
{
    // Without an earlier reset there is no section to append to, so this page's rows are dropped,
    // but the callback still runs.
    if (!m_data->isEmpty())
        m_data->first()->rowNodeArray().append(parseModelToRowNode(friends));
    if (callback)
        callback(m_data);
}

QList<platform::IndexPath> BLFriendTableViewModel::setFollowOfUser(qint64 userID, bool followed)
{
    const QList<platform::IndexPath> rows = rowsOfUser(userID);
    for (const platform::IndexPath& row : rows)
        std::static_pointer_cast<BLFriendRowNode>(m_data->at(row.section)->rowNodeArray().at(row.row))->setFollow(followed);
    return rows;
}

const BLFriendRowNode& BLFriendTableViewModel::rowNodeAt(const platform::IndexPath& row) const
{
    // The caller must pass a position that exists and holds a BLFriendRowNode; showFollowOfUser
    // passes only positions from rowsOfUser.
    return static_cast<const BLFriendRowNode&>(*m_data->at(row.section)->rowNodeArray().at(row.row));
}

QList<platform::IndexPath> BLFriendTableViewModel::rowsOfUser(qint64 userID) const
{
    QList<platform::IndexPath> rows;
    for (int section = 0; section < m_data->size(); ++section) {
        const QList<BLTableRowNodePtr>& nodes = m_data->at(section)->rowNodeArray();
        for (int row = 0; row < nodes.size(); ++row) {
            // Rows of other node types fail the cast and are skipped.
            auto node = std::dynamic_pointer_cast<BLFriendRowNode>(nodes.at(row));
            if (node && node->userID() == userID)
                rows.append(platform::IndexPath{section, row});
        }
    }
    return rows;
}

QList<BLTableRowNodePtr> BLFriendTableViewModel::parseModelToRowNode(const QList<BLFriend>& friends)
{
    QList<BLTableRowNodePtr> rows;
    // Reserving up front saves regrowing the list while it fills one row per record.
    rows.reserve(friends.size());
    for (const BLFriend& record : friends)
        rows.append(rowNodeFor(record));
    return rows;
}
