// URL-encoded forms as a client, or nginx's notices to the stand-in service,
// may send them: the service's codec answers fields or refuses with its
// bad-input error, keeps to its field limit, and what it answers encodes back
// to the same fields; the notice reader never throws and reads a notice
// exactly when the codec reads a form that names no field twice.
#include "devserver/ApiError.h"
#include "devserver/FormCodec.h"
#include "devserver/LiveRecordings.h"

#include <QSet>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto notice = devserver::LiveRecordings::readNotice(input);
    QList<QPair<QString, QString>> fields;
    try {
        fields = devserver::FormCodec::parse(input);
    } catch (const devserver::ApiError&) {
        if (notice)
            __builtin_trap();
        return 0;
    }
    if (fields.size() > devserver::FormCodec::kMaxFields)
        __builtin_trap();
    if (devserver::FormCodec::parse(devserver::FormCodec::encode(fields)) != fields)
        __builtin_trap();
    QSet<QString> names;
    for (const auto& field : fields)
        names.insert(field.first);
    if (notice.has_value() != (names.size() == fields.size()))
        __builtin_trap();
    return 0;
}
