#include "imageformat/JpegDecoder.h"

#include <QSysInfo>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace imageformat {

namespace {

using Failure = JpegDecoder::Failure;

// libjpeg reports errors by calling back, and the only way out of it is a
// long jump. Everything the decode changes between setjmp and the jump
// lives here, outside the frame that calls setjmp; the frames the jump
// skips hold nothing that needs releasing (the image and the row buffer
// are released with this).
struct Decode {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    const JpegDecoder::Limits* limits = nullptr;
    const std::function<bool()>* shouldStop = nullptr;
    int scanLimit = INT_MAX;
    QByteArray cmykRow;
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

// Warnings (junk before a marker, a cut end) are for libjpeg to mend.
void onMessage(j_common_ptr) {}

// Called before each row of blocks and each scan libjpeg takes in.
void onProgress(j_common_ptr common)
{
    Decode& decode = decodeOf(common);
    decode.result.scansRead = decode.info.input_scan_number;
    if (decode.info.input_scan_number > decode.scanLimit)
        fail(decode, Failure::TooManyScans);
    if (*decode.shouldStop && (*decode.shouldStop)())
        fail(decode, Failure::Stopped);
}

// What libjpeg keeps of every sample while the scans come in.
qint64 coefficientSamples(const jpeg_decompress_struct& info)
{
    qint64 samples = 0;
    for (int i = 0; i < info.num_components; ++i)
        samples += qint64(info.comp_info[i].width_in_blocks) * info.comp_info[i].height_in_blocks * DCTSIZE2;
    return samples;
}

// libjpeg scales by n/8 while it decodes; the smallest that still covers.
void chooseScale(jpeg_decompress_struct& info, const QSize& atLeast)
{
    if (atLeast.isEmpty())
        return;
    const double factor = std::min(double(info.image_width) / atLeast.width(),
                                   double(info.image_height) / atLeast.height());
    info.scale_num = std::clamp(int(std::ceil(8 / factor)), 1, 8);
    info.scale_denom = 8;
}

// Adobe's CMYK, stored inverted, as photo editors write it.
void cmykToRgb(const uchar* in, QRgb* out, int width)
{
    for (int x = 0; x < width; ++x, in += 4) {
        const int k = in[3];
        out[x] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
    }
}

void readRows(Decode& decode)
{
    jpeg_decompress_struct& info = decode.info;
    QImage& image = decode.result.image;
    const bool cmyk = info.out_color_space == JCS_CMYK;
    if (cmyk)
        decode.cmykRow.resize(qsizetype(info.output_width) * 4);
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        JSAMPROW row = cmyk ? reinterpret_cast<JSAMPROW>(decode.cmykRow.data()) : image.scanLine(y);
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            fail(decode, Failure::NotAJpeg);
        if (cmyk)
            cmykToRgb(row, reinterpret_cast<QRgb*>(image.scanLine(y)), int(info.output_width));
    }
}

// Returns through a long jump on every failure; `decode.result` says which.
void run(Decode& decode, const QByteArray& data, const QSize& atLeast)
{
    jpeg_decompress_struct& info = decode.info;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()), (unsigned long)data.size());
    jpeg_read_header(&info, TRUE);
    decode.result.sourceSize = QSize(int(info.image_width), int(info.image_height));
    const JpegDecoder::Limits& limits = *decode.limits;
    if (qint64(info.image_width) * info.image_height > limits.maxPixels)
        fail(decode, Failure::TooLarge);
    if (jpeg_has_multiple_scans(&info) && coefficientSamples(info) > limits.maxProgressiveSamples)
        fail(decode, Failure::TooLarge);
    decode.scanLimit = std::min<qint64>(limits.maxScans, qint64(limits.maxScansPerComponent) * info.num_components);
    decode.progress.progress_monitor = onProgress;
    info.progress = &decode.progress;
    chooseScale(info, atLeast);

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
    jpeg_start_decompress(&info); // a picture of several scans is read in whole here
    decode.result.image = QImage(int(info.output_width), int(info.output_height), format);
    if (decode.result.image.isNull())
        fail(decode, Failure::TooLarge);
    readRows(decode);
}

// The one frame that calls setjmp: it changes none of its own objects, so
// none is left undefined by the jump back.
void runGuarded(Decode& decode, const QByteArray& data, const QSize& atLeast)
{
    if (setjmp(decode.jump) == 0)
        run(decode, data, atLeast);
}

} // namespace

JpegDecoder::Result JpegDecoder::decode(const QByteArray& data, const QSize& atLeast, const Limits& limits,
                                        const std::function<bool()>& shouldStop)
{
    Decode decode;
    decode.limits = &limits;
    decode.shouldStop = &shouldStop;
    decode.info.err = jpeg_std_error(&decode.errors);
    decode.errors.error_exit = onError;
    decode.errors.output_message = onMessage;
    decode.info.client_data = &decode;
    runGuarded(decode, data, atLeast);
    jpeg_destroy_decompress(&decode.info); // nothing to free when its creation failed
    if (decode.result.failure != Failure::None)
        decode.result.image = QImage();
    return decode.result;
}

QImage JpegDecoder::oriented(const QImage& image, QImageIOHandler::Transformations transformation)
{
    if (transformation == QImageIOHandler::TransformationNone)
        return image;
    QImage turned = image.mirrored(transformation.testFlag(QImageIOHandler::TransformationMirror),
                                   transformation.testFlag(QImageIOHandler::TransformationFlip));
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90))
        turned = turned.transformed(QTransform().rotate(90));
    return turned;
}

} // namespace imageformat
