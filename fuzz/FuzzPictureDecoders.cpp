// Pictures as a server or a user may send them, through the decoders both
// ends share: libjpeg's and libpng's, each within the limits of
// imageformat::PictureLimits. Each either answers a picture within those
// limits, turned and scaled as asked, or fails; it never crashes, hangs or
// makes more pixels than a decode may.
#include "imageformat/JpegDecoder.h"
#include "imageformat/PictureLimits.h"
#include "imageformat/PngDecoder.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace imageformat;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QImage image;
    if (JpegDecoder::isJpeg(input)) {
        JpegDecoder::Limits limits;
        limits.maxScans = 64;
        image = JpegDecoder::decode(input, QSize(750, 1334), limits).image;
    } else if (PngDecoder::isPng(input)) {
        image = PngDecoder::decode(input, PngDecoder::Limits()).image;
    }
    if (qint64(image.width()) * image.height() > PictureLimits::kMaxDecodePixels || image.depth() > 32)
        __builtin_trap();
    return 0;
}
