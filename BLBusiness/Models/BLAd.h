#pragma once
// A banner of the feed header. A tap opens a live room (link type 1), a web
// page (2) or a user page (3), named by the banner's parameters.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <span>

#include "BLBusiness/Models/BLModelMapper.h"
#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Models/BLUser.h"

class BLAd : public BLModelForms<BLAd> {
public:
    enum LinkType : qint64 { LiveRoom = 1, WebPage = 2, UserPage = 3 };

    BL_MODEL_PROPERTY(qint64, ID, ID, setID)
    BL_MODEL_PROPERTY(qint64, adID, adID, setAdID)
    BL_MODEL_PROPERTY(QString, imageURL, imageURL, setImageURL)
    BL_MODEL_PROPERTY(QString, linkURL, linkURL, setLinkURL)
    BL_MODEL_PROPERTY(qint64, linkType, linkType, setLinkType)
    // JSON text naming the target: a room object, or an object with "uid".
    BL_MODEL_PROPERTY(QString, params, params, setParams)

    // The room the parameters hold; absent unless they are a JSON object.
    std::optional<BLRoom> room() const;
    // A default user whose id comes from the parameters' "uid" (0 without).
    BLUser user() const;

    static QList<BLAd> parseWithAdDictArray(const QJsonArray& array) { return parseWithDictArray(array); }
    static QJsonArray parseWithAdModelArray(const QList<BLAd>& models) { return parseWithModelArray(models); }

    static std::span<const BLModelField<BLAd>> keyTable();

private:
    std::optional<QJsonObject> paramsObject() const;

    qint64 m_ID = 0;
    qint64 m_adID = 0;
    QString m_imageURL = QStringLiteral("");
    QString m_linkURL = QStringLiteral("");
    qint64 m_linkType = 0;
    QString m_params = QStringLiteral("");
};
