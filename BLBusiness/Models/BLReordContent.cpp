/*
 * Maps a record's content to its JSON keys, produces the stored text with the picture cut to its
 * file name, and rebuilds a loadable address by joining a stored base address to that name.
 */
#include "BLBusiness/Models/BLReordContent.h"

#include <QJsonDocument>

#include "BLCore/BLUserDefaultsUtil.h"
#include "BLCore/NSString+BL.h"

std::span<const BLModelField<BLReordContent>> BLReordContent::keyTable()
{
    static const BLModelField<BLReordContent> table[] = {
        blField<&BLReordContent::m_pictureURL>("picUrl"),
        blField<&BLReordContent::m_question>("question"),
    };
    return table;
}

QString BLReordContent::string()
{
    // Overwrites pictureURL before serialising, so string() changes the object; a second call
    // gives the same text, e.g. "x/y/a.png" becomes "a.png" both times.
    m_pictureURL = subStringByImageURL();
    const QByteArray text = QJsonDocument(toDictionary()).toJson(QJsonDocument::Compact);
    return BLString::trimTransferString(QString::fromUtf8(text));
}

QString BLReordContent::subStringByImageURL() const
{
    const qsizetype slash = m_pictureURL.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? m_pictureURL : m_pictureURL.mid(slash + 1);
}

QString BLReordContent::absolutePictureURL() const
{
    const QJsonValue base = BLUserDefaultsUtil::getLocalDataString(QString::fromLatin1(kPicturePathKey));
    if (!base.isString() || base.toString().isEmpty())
        return QStringLiteral("");
    // Plain concatenation, so the base must end with its own separator, e.g. base "p/" plus
    // "a.png" gives "p/a.png".
    return base.toString() + m_pictureURL;
}
