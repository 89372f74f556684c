#include "BLCore/BLLocalization.h"

#include <QHash>

QString BLLocalizedString(const QString& key)
{
    // The interface texts are written in Chinese and are their own keys; a
    // translation table joins here when a second language does.
    static const QHash<QString, QString> table;
    const auto found = table.constFind(key);
    return found != table.cend() ? *found : key;
}

QString BLLocalizedString(const char* key)
{
    return BLLocalizedString(QString::fromUtf8(key));
}
