/*
 * Holds one invite code with its owner, its user and its times. It is read and written through the
 * BLModelMapper functions, not through BLModelForms.
 */
#pragma once
// One of the signed-in host's invite codes.
#include <QString>

#include <span>

#include "BLBusiness/Models/BLModelMapper.h"

class BLInviteCode {
public:
    BL_MODEL_PROPERTY(QString, inviteCode, inviteCode, setInviteCode)
    BL_MODEL_PROPERTY(qint64, ownerUid, ownerUid, setOwnerUid)
    // 0 while nobody has used the code.
    BL_MODEL_PROPERTY(qint64, inviteUid, inviteUid, setInviteUid)
    BL_MODEL_PROPERTY(double, createTime, createTime, setCreateTime)
    BL_MODEL_PROPERTY(double, updateTime, updateTime, setUpdateTime)

    static std::span<const BLModelField<BLInviteCode>> keyTable();

private:
    QString m_inviteCode;
    qint64 m_ownerUid = 0;
    qint64 m_inviteUid = 0;
    // Times are doubles, so a fractional or numeric-text time is kept as given rather than made an
    // integer.
    double m_createTime = 0;
    double m_updateTime = 0;
};
