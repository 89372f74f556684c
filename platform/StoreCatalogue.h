#pragma once
// The products the store stand-in sells, read from a JSON file named by the
// setting BL_STORE_CATALOGUE (the stand-in service writes one for its gold
// packages into its data folder):
//
//   {"products": [{"productId": "101", "title": "60金币", "description": "", "price": "6"}]}
//
// Without the setting, or with a missing or malformed file, the catalogue
// is empty (logged once per reading), so every product request finds
// nothing. Entries of the wrong shape are skipped.
#include "platform/StoreTypes.h"

#include <QList>
#include <QString>

#include <optional>

namespace platform {

class StoreCatalogue {
public:
    static constexpr const char* kSetting = "BL_STORE_CATALOGUE";
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    static QList<StoreProduct> readFile(const QString& path);
    // The file of the setting, or one set in-process (tests).
    static QList<StoreProduct> products();
    static void setPath(const std::optional<QString>& path);
    static QString path();
};

} // namespace platform
