// URL-encoded forms as a client may send them: the stand-in service's codec
// answers fields or refuses with its bad-input error, keeps to its field
// limit, and what it answers encodes back to the same fields.
#include "devserver/ApiError.h"
#include "devserver/FormCodec.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<QPair<QString, QString>> fields;
    try {
        fields = devserver::FormCodec::parse(input);
    } catch (const devserver::ApiError&) {
        return 0;
    }
    if (fields.size() > devserver::FormCodec::kMaxFields)
        __builtin_trap();
    if (devserver::FormCodec::parse(devserver::FormCodec::encode(fields)) != fields)
        __builtin_trap();
    return 0;
}
