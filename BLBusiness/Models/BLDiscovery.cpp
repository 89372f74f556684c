/*
 * Reads a home-feed answer into its entries and an API result. The fast path reads the text in
 * place with BLJsonDocument and builds a QJsonObject only of the envelope's "h" header. A text the
 * fast reader cannot read goes through QJsonDocument instead. Either path gives a not-JSON error
 * and no entries unless the text is a non-empty object. Entries are compared only by their room
 * ids.
 */
#include "BLBusiness/Models/BLDiscovery.h"

#include "BLBusiness/API/BLAPICoreManager.h"
#include "BLCore/BLHttpRequestManager.h"
#include "BLCore/BLJsonDocument.h"

namespace {

// The old way, for the texts that the fast reader leaves to QJsonDocument.
QList<BLDiscovery> parseFeedAnswerDocument(const QByteArray& answer, BLAPIResult& result)
{
    const std::optional<QJsonObject> json = BLHttpRequestManager::jsonObjectFromData(answer);
    if (!json) {
        result = BLAPICoreManager::resultWithError(BLHttpRequestManager::notJsonError());
        return {};
    }
    result = BLAPICoreManager::resultWithJson(*json);
    // A missing "b" or "data" gives an empty object or array, so the answer yields no entries but
    // still a result.
    const QJsonObject body = json->value(QLatin1String("b")).toObject();
    return BLDiscovery::parseWithDiscoveryDictArray(body.value(QLatin1String("data")).toArray());
}

} // namespace

std::span<const BLModelField<BLDiscovery>> BLDiscovery::keyTable()
{
    static const BLModelField<BLDiscovery> table[] = {
        blField<&BLDiscovery::m_paid>("paid"),
        blField<&BLDiscovery::m_user>("userResp"),
        blField<&BLDiscovery::m_room>("roomResq"),
    };
    return table;
}

bool BLDiscovery::isEqual(const BLDiscovery& other) const
{
    // An entry without a room counts as id 0, so it equals both another roomless entry and one
    // whose room id is 0.
    const qint64 mine = m_room ? m_room->roomID() : 0;
    const qint64 theirs = other.m_room ? other.m_room->roomID() : 0;
    return mine == theirs;
}

QList<BLDiscovery> BLDiscovery::parseFeedAnswer(const QByteArray& answer, BLAPIResult& result)
{
    const BLJsonDocument document(answer);
    if (!document.isRead())
        return parseFeedAnswerDocument(answer, result);
    const BLJsonView root = document.root();
    // Not a non-empty object: not an answer (as jsonObjectFromData sees it).
    if (!root.isObject() || root.members().atEnd()) {
        result = BLAPICoreManager::resultWithError(BLHttpRequestManager::notJsonError());
        return {};
    }
    // The envelope's header is small: it goes through the usual reader.
    const BLJsonView header = root.value("h");
    // Only the header is put into the object handed to resultWithJson; without "h" that object is
    // empty.
    QJsonObject envelope;
    if (!header.isMissing())
        envelope.insert(QLatin1String("h"), header.toJsonValue());
    result = BLAPICoreManager::resultWithJson(envelope);
    // Each step of the chain yields a missing view when the key is absent; objectArray then
    // returns nothing, and at most kMaxListItems entries otherwise.
    return BLModelMapper::objectArray<BLDiscovery>(root.value("b").value("data"));
}
