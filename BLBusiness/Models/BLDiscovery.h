#pragma once
// An entry of the home feed: a host with a live.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <optional>
#include <span>

#include "BLBusiness/API/BLAPIResult.h"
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
    static QJsonArray parseWithDiscoveryModelArray(const QList<BLDiscovery>& models) { return parseWithModelArray(models); }

    // A feed answer read straight from its text, without building a
    // QJsonDocument of it: the entries of its body's "data", and in `result`
    // its envelope's code, message and time (the body itself left out).
    // Entries and result are those of decoding the text as a QJsonDocument,
    // a text that is not a JSON object included (code -1001, no entries).
    static QList<BLDiscovery> parseFeedAnswer(const QByteArray& answer, BLAPIResult& result);

    static std::span<const BLModelField<BLDiscovery>> keyTable();

private:
    bool m_paid = false;
    std::optional<BLUser> m_user;
    std::optional<BLRoom> m_room;
};
