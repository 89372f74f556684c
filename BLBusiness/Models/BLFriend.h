#pragma once
// A user in a follow, fan or resident-host list, with the signed-in user's
// follow mark.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <optional>
#include <span>

#include "BLBusiness/Models/BLModelMapper.h"
#include "BLBusiness/Models/BLUser.h"

class BLFriend : public BLModelForms<BLFriend> {
public:
    BL_MODEL_PROPERTY(BLUser, user, user, setUser)
    BL_MODEL_PROPERTY(bool, follow, isFollow, setFollow)

    static QList<BLFriend> parseWithFriendDictArray(const QJsonArray& array) { return parseWithDictArray(array); }
    static QJsonArray parseWithFriendModelArray(const QList<BLFriend>& models) { return parseWithModelArray(models); }

    static std::span<const BLModelField<BLFriend>> keyTable();

private:
    BLUser m_user;
    bool m_follow = false;
};
