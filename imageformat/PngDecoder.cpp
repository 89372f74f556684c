#include "imageformat/PngDecoder.h"

#include "imageformat/PngInflation.h"

#include <QColorSpace>
#include <QSysInfo>

#include <csetjmp>
#include <cstring>

#include <png.h>

namespace imageformat {

namespace {

using PngFailure = PngDecoder::Failure;

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr int kPngSignatureBytes = 8;

// libpng reports errors through a long jump back to the one frame that
// calls setjmp. Everything the decode changes lives here, outside that
// frame; the frames the jump skips hold nothing that needs releasing.
struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const QByteArray* data = nullptr;
    qsizetype read = 0;
    const PngDecoder::Limits* limits = nullptr;
    const std::function<bool()>* shouldStop = nullptr;
    bool readsProfile = true;
    PngDecoder::Result result;
};

PngRead& pngReadOf(png_structp png)
{
    return *static_cast<PngRead*>(png_get_error_ptr(png));
}

// The failure is set before libpng is told, so its own errors say NotAPng.
[[noreturn]] void refuse(PngRead& decode, PngFailure failure)
{
    decode.result.failure = failure;
    png_error(decode.png, "refused");
}

void onPngError(png_structp png, png_const_charp)
{
    PngRead& decode = pngReadOf(png);
    if (decode.result.failure == PngFailure::None)
        decode.result.failure = PngFailure::NotAPng;
    png_longjmp(png, 1);
}

// Warnings (a chunk skipped, a bad checksum of a chunk nobody reads) are
// for libpng to mend.
void onPngWarning(png_structp, png_const_charp) {}

void stopPngIfAsked(PngRead& decode)
{
    if (*decode.shouldStop && (*decode.shouldStop)())
        refuse(decode, PngFailure::Stopped);
}

void onPngRead(png_structp png, png_bytep out, size_t length)
{
    PngRead& decode = *static_cast<PngRead*>(png_get_io_ptr(png));
    stopPngIfAsked(decode);
    if (qint64(length) > decode.data->size() - decode.read)
        png_error(png, "cut short");
    std::memcpy(out, decode.data->constData() + decode.read, length);
    decode.read += qsizetype(length);
}

void onPngRow(png_structp png, png_uint_32, int)
{
    stopPngIfAsked(pngReadOf(png));
}

// The limits libpng holds itself to, and the chunks it reads: the
// critical ones, transparency and colour (the profile only within its
// bound); every other is skipped unread.
void limitLibpng(png_structp png, bool readsProfile)
{
    png_set_user_limits(png, PictureLimits::kMaxPngSide, PictureLimits::kMaxPngSide);
    png_set_chunk_malloc_max(png, png_alloc_size_t(PictureLimits::kMaxPngChunkBytes));
    png_set_chunk_cache_max(png, PictureLimits::kMaxPngChunks);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static const png_byte kColour[] = "iCCP\0sRGB";
    static const png_byte kNamedColour[] = "sRGB";
    if (readsProfile)
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kColour, 2);
    else
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kNamedColour, 1);
}

QColorSpace colourSpaceOf(png_structp png, png_infop info)
{
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) != 0)
        return QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(profile), int(length)));
    int intent = 0;
    if (png_get_sRGB(png, info, &intent) != 0)
        return QColorSpace::SRgb;
    return {};
}

// 8 bits a channel, four bytes a pixel in QRgb's order.
bool readAsQRgb(png_structp png, png_infop info)
{
    const int colourType = png_get_color_type(png, info);
    if (png_get_bit_depth(png, info) == 16)
        png_set_scale_16(png);
    png_set_expand(png); // palette to RGB, grey to 8 bits, transparency to alpha
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        png_set_bgr(png);
        if (!alpha)
            png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    } else if (alpha) {
        png_set_swap_alpha(png);
    } else {
        png_set_filler(png, 0xff, PNG_FILLER_BEFORE);
    }
    return alpha;
}

// Returns through a long jump on every failure; `decode.result` says which.
void readPng(PngRead& decode)
{
    png_structp png = decode.png;
    png_infop info = decode.info;
    limitLibpng(png, decode.readsProfile);
    png_set_read_fn(png, &decode, onPngRead);
    png_set_read_status_fn(png, onPngRow);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (qint64(width) * height > decode.limits->maxPixels)
        refuse(decode, PngFailure::TooLarge);
    const bool alpha = readAsQRgb(png, info);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        refuse(decode, PngFailure::NotAPng);
    QImage& image = decode.result.image;
    image = QImage(int(width), int(height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        refuse(decode, PngFailure::TooLarge);
    // Interlaced passes are merged into the rows already read.
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < int(height); ++y)
            png_read_row(png, image.scanLine(y), nullptr);
    }
    // In place: scaling would make a premultiplied copy of it.
    if (alpha)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    image.setColorSpace(colourSpaceOf(png, info));
}

void readPngGuarded(PngRead& decode)
{
    if (setjmp(png_jmpbuf(decode.png)) == 0)
        readPng(decode);
}

quint32 headerNumber(const char* bytes)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes);
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3];
}

} // namespace

bool PngDecoder::isPng(const QByteArray& data)
{
    return data.size() >= kPngSignatureBytes && std::memcmp(data.constData(), kPngSignature, kPngSignatureBytes) == 0;
}

PngDecoder::Result PngDecoder::readHeader(const QByteArray& data)
{
    // The signature, then the header chunk: its length (13), its type, the
    // width and the height.
    Result result;
    constexpr qsizetype kHeaderChunk = kPngSignatureBytes;
    if (!isPng(data) || data.size() < kHeaderChunk + 16 || headerNumber(data.constData() + kHeaderChunk) != 13
        || std::memcmp(data.constData() + kHeaderChunk + 4, "IHDR", 4) != 0) {
        result.failure = PngFailure::NotAPng;
        return result;
    }
    const quint32 width = headerNumber(data.constData() + kHeaderChunk + 8);
    const quint32 height = headerNumber(data.constData() + kHeaderChunk + 12);
    // PNG's sides are 31-bit numbers above zero.
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu) {
        result.failure = PngFailure::NotAPng;
        return result;
    }
    result.sourceSize = QSize(int(width), int(height));
    if (width > quint32(PictureLimits::kMaxPngSide) || height > quint32(PictureLimits::kMaxPngSide))
        result.failure = PngFailure::TooLarge;
    return result;
}

PngDecoder::Result PngDecoder::decode(const QByteArray& data, const Limits& limits,
                                      const std::function<bool()>& shouldStop)
{
    PngRead decode;
    decode.result = readHeader(data);
    if (decode.result.failure != PngFailure::None)
        return decode.result;
    const QSize size = decode.result.sourceSize;
    if (qint64(size.width()) * size.height() > limits.maxPixels) {
        decode.result.failure = PngFailure::TooLarge;
        return decode.result;
    }
    const PngInflation::Verdict rows =
        PngInflation::metadataIsBounded(data) ? PngInflation::checkRows(data, shouldStop) : PngInflation::Verdict::TooMuch;
    if (rows != PngInflation::Verdict::Bounded) {
        decode.result.failure = rows == PngInflation::Verdict::Stopped ? PngFailure::Stopped : PngFailure::TooMuchData;
        return decode.result;
    }
    decode.data = &data;
    decode.limits = &limits;
    decode.shouldStop = &shouldStop;
    decode.readsProfile = PngInflation::profileIsBounded(data);
    decode.result.profileDropped = !decode.readsProfile;
    decode.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decode, onPngError, onPngWarning);
    decode.info = decode.png ? png_create_info_struct(decode.png) : nullptr;
    if (!decode.info) {
        png_destroy_read_struct(&decode.png, nullptr, nullptr);
        decode.result.failure = PngFailure::TooLarge;
        return decode.result;
    }
    readPngGuarded(decode);
    png_destroy_read_struct(&decode.png, &decode.info, nullptr);
    if (decode.result.failure != PngFailure::None)
        decode.result.image = QImage();
    return decode.result;
}

} // namespace imageformat
