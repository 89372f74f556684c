// Multipart bodies as a client may send them, with any content type: the
// stand-in service's reader either answers parts or refuses with its bad-
// input error; it never crashes, hangs or throws anything else.
#include "devserver/ApiError.h"
#include "devserver/Multipart.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // The first line is the content type, the rest the body.
    const qsizetype newline = input.indexOf('\n');
    const QByteArray contentType = newline < 0 ? input : input.left(newline);
    const QByteArray body = newline < 0 ? QByteArray() : input.mid(newline + 1);
    const auto boundary = devserver::Multipart::boundaryOf(contentType);
    if (!boundary)
        return 0;
    try {
        const QList<devserver::MultipartPart> parts = devserver::Multipart::parse(body, *boundary);
        if (parts.size() > devserver::Multipart::kMaxParts)
            __builtin_trap();
    } catch (const devserver::ApiError&) {
    }
    return 0;
}
