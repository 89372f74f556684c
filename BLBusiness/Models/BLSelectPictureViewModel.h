#pragma once
// One picture of a room's picture board. Made from the addresses the
// room-picture service returns, never read from JSON.
#include <QJsonArray>
#include <QList>
#include <QString>

class BLSelectPictureViewModel {
public:
    const QString& imageURL() const { return m_imageURL; }
    void setImageURL(const QString& url) { m_imageURL = url; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }
    qint64 index() const { return m_index; }
    void setIndex(qint64 index) { m_index = index; }

    // One row per string element, in order; index = the element's position.
    static QList<BLSelectPictureViewModel> parseWithSelectImageArray(const QJsonArray& addresses);

    // Equal when the addresses are.
    bool isEqual(const BLSelectPictureViewModel& other) const { return m_imageURL == other.m_imageURL; }
    bool operator==(const BLSelectPictureViewModel& other) const { return isEqual(other); }

private:
    QString m_imageURL = QStringLiteral("");
    bool m_selected = false;
    qint64 m_index = 0;
};
