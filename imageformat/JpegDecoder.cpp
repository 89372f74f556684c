#include "imageformat/JpegDecoder.h"

#include "imageformat/ExifOrientation.h"
#include "imageformat/JpegMarkers.h"
#include "imageformat/JpegSource.h"

#include <QColorSpace>
#include <QSysInfo>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace imageformat {

namespace {

using Failure = JpegDecoder::Failure;

// libjpeg reports errors by calling back, and the only way out of it is a
// long jump. Everything the decode changes between setjmp and the jump
// lives here, outside the frame that calls setjmp; the frames the jump
// skips hold nothing that needs releasing (the image and the row buffer
// are released with this).
struct Decode {
    Decode(const QByteArray& data, const std::function<bool()>& shouldStop);

    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    JpegSource source;
    JpegMarkers markers;
    std::jmp_buf jump{};
    const JpegDecoder::Limits* limits = nullptr;
    const std::function<bool()>& shouldStop;
    bool headerOnly = false;
    int scanLimit = INT_MAX;
    qint64 blocksAllowed = LLONG_MAX;
    qint64 blocksCovered = 0;
    QByteArray row;
    QColorSpace colourSpace;
    JpegDecoder::Result result;
};

Decode& decodeOf(j_common_ptr common)
{
    return *static_cast<Decode*>(common->client_data);
}

[[noreturn]] void fail(Decode& decode, Failure failure)
{
    decode.result.failure = failure;
    std::longjmp(decode.jump, 1);
}

void onError(j_common_ptr common)
{
    fail(decodeOf(common), Failure::NotAJpeg);
}

void stopIfAsked(Decode& decode)
{
    if (decode.shouldStop && decode.shouldStop())
        fail(decode, Failure::Stopped);
}

// Before each piece of the picture libjpeg reads, in whatever part of it.
void onSourcePiece(j_decompress_ptr info)
{
    stopIfAsked(decodeOf(reinterpret_cast<j_common_ptr>(info)));
}

boolean onKeptKindOfMarker(j_decompress_ptr info)
{
    decodeOf(reinterpret_cast<j_common_ptr>(info)).markers.read(info);
    return TRUE;
}

Decode::Decode(const QByteArray& data, const std::function<bool()>& shouldStop)
    : source(data, onSourcePiece), shouldStop(shouldStop)
{
}

// Warnings (junk before a marker, a cut end) are for libjpeg to mend.
void onMessage(j_common_ptr) {}

// A scan libjpeg has just met, with the blocks it walks (its MCUs, each of
// one block when it holds one component), before it decodes any.
void countScan(Decode& decode)
{
    const jpeg_decompress_struct& info = decode.info;
    decode.result.scansRead = info.input_scan_number;
    decode.blocksCovered += qint64(info.MCUs_per_row) * info.MCU_rows_in_scan * info.blocks_in_MCU;
    if (info.input_scan_number > decode.scanLimit || decode.blocksCovered > decode.blocksAllowed)
        fail(decode, Failure::TooManyScans);
}

// Called before each row of blocks and each scan libjpeg takes in.
void onProgress(j_common_ptr common)
{
    Decode& decode = decodeOf(common);
    if (decode.info.input_scan_number > decode.result.scansRead)
        countScan(decode);
    stopIfAsked(decode);
}

// What libjpeg keeps of every sample while the scans come in.
qint64 coefficientSamples(const jpeg_decompress_struct& info)
{
    qint64 samples = 0;
    for (int i = 0; i < info.num_components; ++i)
        samples += qint64(info.comp_info[i].width_in_blocks) * info.comp_info[i].height_in_blocks * DCTSIZE2;
    return samples;
}

// The picture's blocks as libjpeg holds them: each component's, in whole
// MCUs.
qint64 pictureBlocks(const jpeg_decompress_struct& info)
{
    const auto roundedUp = [](qint64 blocks, int factor) { return (blocks + factor - 1) / factor * factor; };
    qint64 blocks = 0;
    for (int i = 0; i < info.num_components; ++i) {
        const jpeg_component_info& component = info.comp_info[i];
        blocks += roundedUp(component.width_in_blocks, component.h_samp_factor)
            * roundedUp(component.height_in_blocks, component.v_samp_factor);
    }
    return blocks;
}

// The EXIF orientation and the colour profile, from the markers kept while
// the header was read.
void readMarkers(Decode& decode)
{
    for (jpeg_saved_marker_ptr marker = decode.info.marker_list; marker; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1)
            continue;
        decode.result.orientation = ExifOrientation::read(marker->data, marker->data_length);
        if (decode.result.orientation != ExifOrientation::kAsStored)
            break;
    }
    if (decode.headerOnly)
        return;
    if (decode.markers.profileTooLarge()) {
        decode.result.profileDropped = true;
        return;
    }
    JOCTET* profile = nullptr;
    unsigned int length = 0;
    if (jpeg_read_icc_profile(&decode.info, &profile, &length)) {
        decode.colourSpace = QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(profile), int(length)));
        std::free(profile);
    }
}

// libjpeg scales by n/8 while it decodes: the smallest that still covers,
// or the largest whose pixels stay within the limit.
void chooseScale(Decode& decode, const QSize& atLeast)
{
    jpeg_decompress_struct& info = decode.info;
    // Whole unless a size is asked for; either way in eighths, so that the
    // limit below can step down from it.
    info.scale_num = 8;
    info.scale_denom = 8;
    if (!atLeast.isEmpty()) {
        const double factor = std::min(double(info.image_width) / atLeast.width(),
                                       double(info.image_height) / atLeast.height());
        info.scale_num = std::clamp(int(std::ceil(8 / factor)), 1, 8);
    }
    const auto made = [&info] {
        jpeg_calc_output_dimensions(&info);
        return qint64(info.output_width) * info.output_height;
    };
    while (made() > decode.limits->maxDecodedPixels && info.scale_num > 1) {
        info.scale_num = std::min<unsigned>(info.scale_num, 8) - 1;
        info.scale_denom = 8;
    }
    if (made() > decode.limits->maxDecodedPixels)
        fail(decode, Failure::TooLarge);
}

// Adobe's CMYK, stored inverted, as photo editors write it. In place: each
// pixel is read before it is written over.
void cmykToRgb(uchar* row, int width)
{
    auto* out = reinterpret_cast<QRgb*>(row);
    for (int x = 0; x < width; ++x) {
        const uchar* in = row + 4 * x;
        const int k = in[3];
        out[x] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
    }
}

// A stored row put where its pixels show.
void placeRow(QImage& image, const uchar* row, int y, const QSize& stored, int orientation)
{
    const int depth = image.depth() / 8;
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int x = 0; x < stored.width(); ++x) {
        const QPoint at = ExifOrientation::shownAt(x, y, stored, orientation);
        std::memcpy(bits + at.y() * stride + qsizetype(at.x()) * depth, row + qsizetype(x) * depth, size_t(depth));
    }
}

void readRows(Decode& decode)
{
    jpeg_decompress_struct& info = decode.info;
    QImage& image = decode.result.image;
    const int orientation = decode.result.orientation;
    const bool cmyk = info.out_color_space == JCS_CMYK;
    const bool direct = !cmyk && orientation == ExifOrientation::kAsStored;
    const QSize stored(int(info.output_width), int(info.output_height));
    if (!direct)
        decode.row.resize(qsizetype(info.output_width) * info.output_components);
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        JSAMPROW row = direct ? image.scanLine(y) : reinterpret_cast<JSAMPROW>(decode.row.data());
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            fail(decode, Failure::NotAJpeg);
        if (cmyk)
            cmykToRgb(row, stored.width());
        if (!direct)
            placeRow(image, row, y, stored, orientation);
    }
}

void readHeader(Decode& decode)
{
    jpeg_decompress_struct& info = decode.info;
    jpeg_create_decompress(&info);
    decode.source.install(&info);
    jpeg_set_marker_processor(&info, JPEG_APP0 + 1, onKeptKindOfMarker);
    if (!decode.headerOnly)
        jpeg_set_marker_processor(&info, JPEG_APP0 + 2, onKeptKindOfMarker);
    jpeg_read_header(&info, TRUE);
    readMarkers(decode);
    decode.result.sourceSize =
        ExifOrientation::shown(QSize(int(info.image_width), int(info.image_height)), decode.result.orientation);
}

// Returns through a long jump on every failure; `decode.result` says which.
void run(Decode& decode, const QSize& atLeast)
{
    readHeader(decode);
    if (decode.headerOnly)
        return;
    jpeg_decompress_struct& info = decode.info;
    const JpegDecoder::Limits& limits = *decode.limits;
    if (qint64(info.image_width) * info.image_height > limits.maxPixels)
        fail(decode, Failure::TooLarge);
    if (jpeg_has_multiple_scans(&info) && coefficientSamples(info) > limits.maxProgressiveSamples)
        fail(decode, Failure::TooLarge);
    decode.scanLimit = std::min<qint64>(limits.maxScans, qint64(limits.maxScansPerComponent) * info.num_components);
    decode.blocksAllowed = pictureBlocks(info) * limits.maxScanCoverage;
    decode.progress.progress_monitor = onProgress;
    info.progress = &decode.progress;

    QImage::Format format = QImage::Format_RGB32;
    if (info.jpeg_color_space == JCS_GRAYSCALE) {
        info.out_color_space = JCS_GRAYSCALE;
        format = QImage::Format_Grayscale8;
    } else if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        info.out_color_space = JCS_CMYK;
    } else {
        // The bytes of a QRgb in memory, its alpha 0xFF.
        info.out_color_space = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    }
    chooseScale(decode, ExifOrientation::shown(atLeast, decode.result.orientation));
    jpeg_start_decompress(&info); // a picture of several scans is read in whole here
    const QSize stored(int(info.output_width), int(info.output_height));
    decode.result.image = QImage(ExifOrientation::shown(stored, decode.result.orientation), format);
    if (decode.result.image.isNull())
        fail(decode, Failure::TooLarge);
    readRows(decode);
}

// The one frame that calls setjmp: it changes none of its own objects, so
// none is left undefined by the jump back.
void runGuarded(Decode& decode, const QSize& atLeast)
{
    if (setjmp(decode.jump) == 0)
        run(decode, atLeast);
}

JpegDecoder::Result finished(Decode& decode, const QSize& atLeast)
{
    decode.info.err = jpeg_std_error(&decode.errors);
    decode.errors.error_exit = onError;
    decode.errors.output_message = onMessage;
    decode.info.client_data = &decode;
    runGuarded(decode, atLeast);
    jpeg_destroy_decompress(&decode.info); // nothing to free when its creation failed
    if (decode.result.failure != Failure::None)
        decode.result.image = QImage();
    else if (decode.colourSpace.isValid())
        decode.result.image.setColorSpace(decode.colourSpace);
    return decode.result;
}

} // namespace

JpegDecoder::Result JpegDecoder::decode(const QByteArray& data, const QSize& atLeast, const Limits& limits,
                                        const std::function<bool()>& shouldStop)
{
    Decode decode(data, shouldStop);
    decode.limits = &limits;
    return finished(decode, atLeast);
}

JpegDecoder::Result JpegDecoder::readHeader(const QByteArray& data, const std::function<bool()>& shouldStop)
{
    Decode decode(data, shouldStop);
    decode.headerOnly = true;
    return finished(decode, QSize());
}

} // namespace imageformat
