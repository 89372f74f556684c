#pragma once
// An entry of the home feed: a host with a live.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <optional>
#include <span>

#include "BLBusiness/Models/BLModelMapper.h"
#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Models/BLUser.h"

class BLDiscovery : public BLModelForms<BLDiscovery> {
public:
    BL_MODEL_PROPERTY(bool, paid, isPaid, setPaid)
    BL_MODEL_PROPERTY(std::optional<BLUser>, user, user, setUser)
    BL_MODEL_PROPERTY(std::optional<BLRoom>, room, room, setRoom)

    // Equal when their rooms have the same id (an absent room counts as 0).
    bool isEqual(const BLDiscovery& other) const;
    bool operator==(const BLDiscovery& other) const { return isEqual(other); }

    static QList<BLDiscovery> parseWithDiscoveryDictArray(const QJsonArray& array) { return parseWithDictArray(array); }

    static std::span<const BLModelField<BLDiscovery>> keyTable();

private:
    bool m_paid = false;
    std::optional<BLUser> m_user;
    std::optional<BLRoom> m_room;
};
