#pragma once
// Progressive JPEGs written by libjpeg itself, Huffman- or arithmetic-
// coded, in its own progression or a script of scans given, and the same
// bytes with one scan repeated: a legal picture whose decoding walks every
// block of the scan's components again for each repeat, a few bytes each
// (what a hostile upload or download looks like).
//
//     const QByteArray flat = bltest::progressiveJpegOf(bltest::flatPhoto(QSize(512, 512)), Coding::Arithmetic);
//     const QByteArray hostile = bltest::withScanRepeated(flat, 0, 50); // the DC scan, all blocks
//
// Header-only; libjpeg's writer ends the test on a script it refuses.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>

#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>

#include <jpeglib.h>

namespace bltest {

enum class Coding { Huffman, Arithmetic };

// One scan of a script: its components (by index), its band and its bits.
struct Scan {
    QList<int> components;
    int ss, se, ah, al;
};

// One colour: past the first, every block of every scan codes nothing, in
// a handful of bytes a scan.
inline QImage flatPhoto(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(40, 120, 160));
    return image;
}

// A gradient in every channel: a photo's smooth bytes, small at any size.
inline QImage smoothPhoto(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x * 255 / size.width(), y * 255 / size.height(), (x + y) * 127 / (size.width() + size.height()));
    }
    return image;
}

// A colour picture at libjpeg's defaults (YCbCr, chroma halved both ways),
// in libjpeg's own progression of ten scans when `script` is empty.
inline QByteArray progressiveJpegOf(const QImage& picture, Coding coding, const QList<Scan>& script = {})
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 4;
    info.in_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.arith_code = coding == Coding::Arithmetic;
    jpeg_simple_progression(&info);
    QList<jpeg_scan_info> scans;
    for (const Scan& scan : script) {
        jpeg_scan_info made{};
        made.comps_in_scan = int(scan.components.size());
        for (int i = 0; i < made.comps_in_scan; ++i)
            made.component_index[i] = scan.components[i];
        made.Ss = scan.ss;
        made.Se = scan.se;
        made.Ah = scan.ah;
        made.Al = scan.al;
        scans.append(made);
    }
    if (!scans.isEmpty()) {
        info.scan_info = scans.constData();
        info.num_scans = int(scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

// Fifteen scans, as an encoder that tries its splits writes them at most:
// the bands of the first scans split in two, the brightness refined over
// three more bits and the colour over two. The brightness's blocks are
// covered seven times, the colour's six.
inline QList<Scan> longestHonestScript()
{
    const QList<int> all = {0, 1, 2};
    return {
        {all, 0, 0, 0, 1},
        {{0}, 1, 8, 0, 3}, {{0}, 9, 63, 0, 3},
        {{1}, 1, 8, 0, 2}, {{1}, 9, 63, 0, 2},
        {{2}, 1, 8, 0, 2}, {{2}, 9, 63, 0, 2},
        {{0}, 1, 63, 3, 2}, {{0}, 1, 63, 2, 1},
        {{1}, 1, 63, 2, 1}, {{2}, 1, 63, 2, 1},
        {all, 0, 0, 1, 0},
        {{0}, 1, 63, 1, 0}, {{1}, 1, 63, 1, 0}, {{2}, 1, 63, 1, 0},
    };
}

// Where each scan starts (its marker) and where its coded bytes end: at
// the next marker but a restart (0xFF 0x00 is a coded 0xFF).
inline QList<QPair<qsizetype, qsizetype>> scansOf(const QByteArray& jpeg)
{
    QList<QPair<qsizetype, qsizetype>> scans;
    for (qsizetype at = jpeg.indexOf(QByteArray("\xff\xda", 2)); at >= 0;
         at = jpeg.indexOf(QByteArray("\xff\xda", 2), at + 2)) {
        qsizetype end = at + 2 + ((quint8(jpeg[at + 2]) << 8) | quint8(jpeg[at + 3]));
        while (end + 1 < jpeg.size()) {
            const quint8 next = quint8(jpeg[end + 1]);
            if (quint8(jpeg[end]) == 0xff && next != 0x00 && next != 0xff && (next < 0xd0 || next > 0xd7))
                break;
            ++end;
        }
        scans.append({at, end});
        at = end - 2;
    }
    return scans;
}

// The scan numbered `index` (from 0) followed by `times` copies of itself,
// where the tables it was written with still hold.
inline QByteArray withScanRepeated(const QByteArray& jpeg, int index, int times)
{
    const auto scan = scansOf(jpeg).at(index);
    const QByteArray copy = jpeg.mid(scan.first, scan.second - scan.first);
    return jpeg.left(scan.second) + copy.repeated(times) + jpeg.mid(scan.second);
}

} // namespace bltest
