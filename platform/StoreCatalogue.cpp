/*
 * Reads the store's product list from a JSON file on every products() call, with no caching. The
 * path is an override set by setPath, else the kSetting environment variable, else
 * store-catalogue.json in a devserver folder under the run folder. readFile accepts an object
 * whose "products" is an array and keeps each entry that has a non-empty string productId.
 */
#include "platform/StoreCatalogue.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

namespace platform {

namespace {

QMutex s_catalogueMutex;
std::optional<QString> s_path;

std::optional<StoreProduct> productFromJson(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QStringLiteral("productId"));
    if (!id.isString() || id.toString().isEmpty())
        return std::nullopt;
    StoreProduct product;
    product.productIdentifier = id.toString();
    product.localizedTitle = object.value(QStringLiteral("title")).toString();
    product.localizedDescription = object.value(QStringLiteral("description")).toString();
    const QJsonValue price = object.value(QStringLiteral("price"));
    // A numeric price becomes text with six significant digits (4.99 gives "4.99", 1234567 gives
    // "1.23457e+06"); a string price is kept and a missing one becomes empty, as do a missing
    // title or description.
    product.price = price.isDouble() ? QString::number(price.toDouble()) : price.toString();
    return product;
}

} // namespace

QList<StoreProduct> StoreCatalogue::readFile(const QString& path)
{
    QFile file(path);
    // An empty path, an unopenable file or one larger than kMaxFileBytes each give an empty list
    // with a warning.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes) {
        qWarning("store: no readable catalogue at %s", qPrintable(path));
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Unparsable text yields a document that is not an object, so it lands here too; the parse
    // error itself is not reported.
    if (!document.isObject() || !document.object().value(QStringLiteral("products")).isArray()) {
        qWarning("store: the catalogue %s is malformed", qPrintable(path));
        return {};
    }
    QList<StoreProduct> products;
    for (const QJsonValue& entry : document.object().value(QStringLiteral("products")).toArray()) {
        // Entries without a usable productId are dropped silently; repeated identifiers are kept.
        if (const auto product = productFromJson(entry))
            products.append(*product);
    }
    return products;
}

QList<StoreProduct> StoreCatalogue::products()
{
    return readFile(path());
}

void StoreCatalogue::setPath(const std::optional<QString>& path)
{
    QMutexLocker lock(&s_catalogueMutex);
    s_path = path;
}

QString StoreCatalogue::path()
{
    {
        QMutexLocker lock(&s_catalogueMutex);
        // An override wins even when it is an empty string; setPath with no value brings back the
        // environment lookup.
        if (s_path)
            return *s_path;
    }
    const QString configured = qEnvironmentVariable(kSetting);
    // An empty environment setting counts as unset.
    return configured.isEmpty() ? QDir(standInDataFolder()).filePath(QStringLiteral("store-catalogue.json"))
                                : configured;
}

QString StoreCatalogue::standInDataFolder()
{
    const QString runFolder = qEnvironmentVariable(kRunFolderSetting);
    // The run folder comes from kRunFolderSetting, else a default under the home folder; the
    // catalogue then sits at <run folder>/devserver/store-catalogue.json.
    return QDir(runFolder.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share/bemolive/run") : runFolder)
        .filePath(QStringLiteral("devserver"));
}

} // namespace platform
