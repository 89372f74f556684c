#pragma once
// The products the store stand-in sells, read from a JSON file named by the
// setting BL_STORE_CATALOGUE (the stand-in service writes one for its gold
// packages into its data folder):
//
//   {"products": [{"productId": "101", "title": "60金币", "description": "", "price": "6"}]}
//
// Without the setting the catalogue is the one the stand-in service of
// scripts/run keeps (store-catalogue.json in the service's data folder
// under the run folder: BL_RUN_DIR, default ~/.local/share/bemolive/run),
// so a client started by hand against that service finds its packages.
// A missing or malformed file gives an empty catalogue (logged once per
// reading), so every product request finds nothing. Entries of the wrong
// shape are skipped.
#include "platform/StoreTypes.h"

#include <QList>
#include <QString>

#include <optional>

namespace platform {

class StoreCatalogue {
public:
    static constexpr const char* kSetting = "BL_STORE_CATALOGUE";
    static constexpr const char* kRunFolderSetting = "BL_RUN_DIR";
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    static QList<StoreProduct> readFile(const QString& path);
    // The file of the setting, or one set in-process (tests).
    static QList<StoreProduct> products();
    static void setPath(const std::optional<QString>& path);
    static QString path();
    // The data folder of scripts/run's stand-in service, where it writes
    // its catalogue and its store secret.
    static QString standInDataFolder();
};

} // namespace platform
