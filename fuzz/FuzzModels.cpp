// Every model reader on any JSON value, and each record written back and
// read again. Nothing may crash, and ids must survive the round trip.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

#include "BLBusiness/Models/BLAd.h"
#include "BLBusiness/Models/BLAnthor.h"
#include "BLBusiness/Models/BLCarousel.h"
#include "BLBusiness/Models/BLDiscovery.h"
#include "BLBusiness/Models/BLFriend.h"
#include "BLBusiness/Models/BLGoods.h"
#include "BLBusiness/Models/BLInviteCode.h"
#include "BLBusiness/Models/BLLiveEnd.h"
#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Models/BLSelectPictureViewModel.h"
#include "BLBusiness/Models/BLUser.h"

namespace {

// Aborts rather than returning, so libFuzzer records a failed round trip as a crash with the input
// that caused it.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Runs every model reader on one value. BLUser::parse is the only reader whose result is used
// unconditionally. Its dictionary must be a fixed point: parsing it again keeps the uid and writes
// the same dictionary.
void readAll(const QJsonValue& value)
{
    const BLUser user = BLUser::parse(value);
    const BLUser again = BLUser::parse(user.toDictionary());
    check(again.uid() == user.uid());
    check(again.toDictionary() == user.toDictionary());

    // Room ids and host uids must survive toDictionary and parse again; the accessors are called
    // only to make them run on whatever was parsed.
    if (const auto room = BLRoom::parse(value)) {
        (void)room->priceString();
        (void)room->desc();
        const auto back = BLRoom::parse(room->toDictionary());
        check(back && back->roomID() == room->roomID() && back->anthorUID() == room->anthorUID());
    }
    (void)BLLiveEnd::parse(value);
    if (const auto entry = BLDiscovery::parse(value))
        (void)BLDiscovery::parse(entry->toDictionary());
    if (const auto entry = BLAnthor::parse(value))
        (void)entry->toDictionary();
    if (const auto entry = BLFriend::parse(value))
        (void)entry->toDictionary();
    if (const auto ad = BLAd::parse(value)) {
        (void)ad->room();
        (void)ad->user();
    }
    if (const auto header = BLCarousel::parse(value))
        (void)header->toDictionary();
    // The mapper templates take an object, so other kinds of value skip them.
    if (value.isObject()) {
        (void)BLModelMapper::object<BLGoods>(value.toObject());
        (void)BLModelMapper::object<BLInviteCode>(value.toObject());
    }
    // The list readers run only on arrays, once on the whole array.
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        (void)BLDiscovery::parseWithDiscoveryDictArray(array);
        (void)BLUser::parseWithUserDictArray(array);
        (void)BLModelMapper::objectArray<BLGoods>(array);
        (void)BLSelectPictureViewModel::parseWithSelectImageArray(array);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // Input that is not valid JSON ends the run before any reader sees it.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return 0;
    // The whole top-level container is read first, as if it were a record itself.
    const QJsonValue top = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    readAll(top);
    // The places the services look for records: the body and its "data".
    if (document.isObject()) {
        const QJsonObject object = document.object();
        // A missing "b" gives an undefined value, and a non-object "b" gives an empty object whose
        // "data" is undefined, so readers are also fed undefined values.
        readAll(object.value(QLatin1String("b")));
        readAll(object.value(QLatin1String("b")).toObject().value(QLatin1String("data")));
        // Each top-level member or element is read as well, one level deep only.
        for (const QJsonValue& child : object)
            readAll(child);
    } else {
        for (const QJsonValue& child : document.array())
            readAll(child);
    }
    return 0;
}
