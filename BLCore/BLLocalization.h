#pragma once
// The localisation lookup: the key is the Chinese text itself and the
// default is empty, so a key without a translation reads as the key.
#include <QString>

QString BLLocalizedString(const QString& key);
// The same for a key written in the source as UTF-8.
QString BLLocalizedString(const char* key);
