/*
 * Holds one entry of the upcoming-lives list: a host user and the room of the live to come, both
 * nested records read through the mapper's key table. The array forms turn a JSON list of entries
 * into models and back.
 */
#pragma once
// An entry of the upcoming-lives list: a host with the live to come.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <optional>
#include <span>

#include "BLBusiness/Models/BLModelMapper.h"
#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Models/BLUser.h"

class BLAnthor : public BLModelForms<BLAnthor> {
public:
    // Neither field is optional: a key that is missing, or holds no object or object text, leaves
    // a default user or room in place.
    BL_MODEL_PROPERTY(BLUser, user, user, setUser)
    BL_MODEL_PROPERTY(BLRoom, room, room, setRoom)

    static QList<BLAnthor> parseWithAnthorDictArray(const QJsonArray& array) { return parseWithDictArray(array); }
    static QJsonArray parseWithAnthorModelArray(const QList<BLAnthor>& models) { return parseWithModelArray(models); }

    static std::span<const BLModelField<BLAnthor>> keyTable();

private:
    BLUser m_user;
    BLRoom m_room;
};
