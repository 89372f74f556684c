/*
 * Builds picture-board rows from a JSON array of addresses.
 */
#include "BLBusiness/Models/BLSelectPictureViewModel.h"

QList<BLSelectPictureViewModel> BLSelectPictureViewModel::parseWithSelectImageArray(const QJsonArray& addresses)
{
    QList<BLSelectPictureViewModel> rows;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        const QJsonValue address = addresses.at(i);
        if (!address.isString())
            continue;
        BLSelectPictureViewModel row;
        row.m_imageURL = address.toString();
        // Keeps the array position, so after a skipped non-string at 1 the next row has index 2.
        row.m_index = i;
        rows.append(row);
    }
    return rows;
}
