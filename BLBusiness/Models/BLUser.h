#pragma once
// A user; also the signed-in user that the session store keeps, in the
// dictionary form of toDictionary().
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <span>

#include "BLBusiness/Models/BLModelMapper.h"
#include "BLBusiness/Models/BLStatisticInfo.h"

class BLUser {
public:
    // Absent after parse() of a dictionary without statistics.
    const std::optional<BLStatisticInfo>& statisticInfo() const { return m_statisticInfo; }
    std::optional<BLStatisticInfo>& statisticInfo() { return m_statisticInfo; }
    void setStatisticInfo(const std::optional<BLStatisticInfo>& info) { m_statisticInfo = info; }

    BL_MODEL_PROPERTY(qint64, uid, uid, setUid)
    BL_MODEL_PROPERTY(QString, phone, phone, setPhone)
    BL_MODEL_PROPERTY(QString, headImageURL, headImageURL, setHeadImageURL)
    BL_MODEL_PROPERTY(QString, introduction, introduction, setIntroduction)
    BL_MODEL_PROPERTY(QString, name, name, setName)
    // 0 not set, 1 male, any other value female.
    BL_MODEL_PROPERTY(qint64, sex, sex, setSex)
    // The login source as the server reports it; -1 when not known.
    BL_MODEL_PROPERTY(qint64, loginType, loginType, setLoginType)
    BL_MODEL_PROPERTY(QString, sinaUid, sinaUid, setSinaUid)
    BL_MODEL_PROPERTY(QString, sinaNickname, sinaNickname, setSinaNickname)
    BL_MODEL_PROPERTY(QString, sinaHeadImageURL, sinaHeadImageURL, setSinaHeadImageURL)
    // The signature for the real-time services: a secret, never logged.
    BL_MODEL_PROPERTY(QString, tencentSDKSign, tencentSDKSign, setTencentSDKSign)
    BL_MODEL_PROPERTY(bool, anchor, isAnchor, setAnchor)
    BL_MODEL_PROPERTY(bool, status, status, setStatus)
    BL_MODEL_PROPERTY(bool, followed, isFollowed, setFollowed)
    // JPEG of a new avatar for the next profile update; not part of the JSON.
    BL_MODEL_PROPERTY(QByteArray, avatarData, avatarData, setAvatarData)
    BL_MODEL_PROPERTY(qint64, followStatus, followStatus, setFollowStatus)
    BL_MODEL_PROPERTY(qint64, enterLiveTime, enterLiveTime, setEnterLiveTime)
    BL_MODEL_PROPERTY(qint64, praiseCount, praiseCount, setPraiseCount)
    BL_MODEL_PROPERTY(bool, selected, isSelected, setSelected)

    // The hand-written reader: always a user; the default user unless the
    // value is a dictionary. Missing texts read as "", missing numbers as 0,
    // and statistics only from a dictionary (absent otherwise).
    static BLUser parse(const QJsonValue& dictionary);
    // The hand-written writer; parse() of it gives back every field written.
    QJsonObject toDictionary() const;

    static QList<BLUser> parseWithUserDictArray(const QJsonArray& array);
    static QJsonArray parseWithUserModelArray(const QList<BLUser>& users);
    QString idForShow() const;

    static std::span<const BLModelField<BLUser>> keyTable();

private:
    std::optional<BLStatisticInfo> m_statisticInfo = BLStatisticInfo();
    qint64 m_uid = 0;
    QString m_phone = QStringLiteral("");
    QString m_headImageURL = QStringLiteral("");
    QString m_introduction = QStringLiteral("");
    QString m_name = QStringLiteral("");
    qint64 m_sex = 0;
    qint64 m_loginType = -1;
    QString m_sinaUid = QStringLiteral("0");
    QString m_sinaNickname = QStringLiteral("");
    QString m_sinaHeadImageURL = QStringLiteral("");
    QString m_tencentSDKSign = QStringLiteral("");
    bool m_anchor = false;
    bool m_status = false;
    bool m_followed = false;
    QByteArray m_avatarData;
    qint64 m_followStatus = 0;
    qint64 m_enterLiveTime = 0;
    qint64 m_praiseCount = 0;
    bool m_selected = false;
};
