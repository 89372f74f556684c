#pragma once
// What decoding one picture may hold, for the client and the stand-in
// service alike: the one place these bounds are stated.
//
// A decode makes its pixels at 8 bits a channel, four bytes a pixel
// (16-bit PNGs are reduced while they are read), and never more of them
// than kMaxDecodePixels: 64 MiB, a 4096 x 4096 picture. What it keeps is
// no larger than what it is shown at, and within the same bound. Besides
// its pixels, a progressive JPEG holds its coefficients (two bytes a
// sample, kMaxProgressiveSamples of them), and a PNG the chunks libpng
// reads (a colour profile, a palette), each within kMaxPngChunkBytes. The
// colour profile a decoded picture keeps is within kMaxColourProfileBytes.
//
// JPEG is shrunk by libjpeg while it decodes, so its source may have more
// pixels than a decode makes; a PNG is decoded whole before it is shrunk,
// so its source has no more than a decode may make. What a decode keeps
// of a picture's markers is bounded too, and with it the time they take;
// so are the blocks a JPEG's scans make its decoder walk.
//
// Constants only; read from any thread.
#include <QSize>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace imageformat {

struct PictureLimits {
    static constexpr int kBytesPerPixel = 4;
    static constexpr qint64 kMaxDecodeBytes = 64LL * 1024 * 1024;
    static constexpr qint64 kMaxDecodePixels = kMaxDecodeBytes / kBytesPerPixel;

    // Pixels of a JPEG source: at the smallest of libjpeg's scales (1/8)
    // 120 megapixels make under 2 megapixels.
    static constexpr qint64 kMaxJpegPixels = 120LL * 1000 * 1000;
    // A progressive JPEG's coefficients, two bytes a sample: 128 MiB, a
    // 4096 x 4096 picture of four full components or a 40-megapixel photo
    // subsampled as cameras do.
    static constexpr qint64 kMaxProgressiveSamples = 64LL * 1024 * 1024;
    static constexpr qint64 kMaxPngPixels = kMaxDecodePixels;
    // A PNG's side, as a JPEG's at most: libpng holds two of its rows as
    // stored, up to 8 bytes a pixel.
    static constexpr int kMaxPngSide = 65535;
    // A chunk libpng reads (a palette, a colour profile compressed or
    // inflated; text and the other chunks nobody shows are skipped unread,
    // but their length is checked all the same). libpng's own default.
    static constexpr qint64 kMaxPngChunkBytes = 8LL * 1000 * 1000;
    // A PNG's compressed text and colour profiles, inflated, in all: past
    // it the picture is refused before it is decoded (PngInflation). Text
    // is skipped unread and a profile past kMaxColourProfileBytes too, so
    // this bounds the time the check takes (a few milliseconds), not what
    // a decode holds: as much as libpng reads of one chunk.
    static constexpr qint64 kMaxPngMetadataBytes = kMaxPngChunkBytes;
    // Chunks of any one kind libpng keeps.
    static constexpr int kMaxPngChunks = 64;
    // Of a JPEG's APP1 and APP2 markers a decode keeps the first EXIF block
    // and the pieces of the colour profile, at most as many as ICC numbers
    // them in a byte; it reads every other and drops it (JpegMarkers). A
    // picture may hold any number of markers: kept, each one more cost
    // libjpeg a walk over all it kept.
    static constexpr int kMaxJpegProfilePieces = 255;

    // --- What a JPEG's scans make its decoder walk ---
    // Every scan decodes each block of its components (of whole rows of
    // MCUs, when they are interleaved), however few bytes it takes: one
    // repeated holds a decoder as long as an honest picture of many times
    // the bytes. The blocks the scans cover, summed, are held to this many
    // times the picture's own blocks, for Huffman and arithmetic coding
    // alike. Honest encoders cover each component a handful of times:
    // libjpeg's progression of ten scans at most six (the brightness), the
    // longest scripts of optimising encoders (bands split in two, three
    // bits refined) seven; 16 leaves more than twice that. A picture of one
    // scan covers its blocks once.
    static constexpr int kMaxScanCoverage = 16;

    // The colour profile a decoded picture keeps: a larger one is read and
    // left out, and the picture shows as sRGB. Qt holds a profile's bytes
    // with every image tagged with it, and each tone curve it reads from
    // them besides, so a profile kept costs up to four times its size with
    // each decode, however few its pixels.
    // 128 KiB keeps every RGB and grey profile that cameras, phones and
    // editors embed in photos (a few KiB; sRGB v4's, the largest common
    // one, 60 KiB), with room for a calibrated display's on a screenshot.
    // It leaves out an editor's CMYK printing profile (0.5 to 2 MB, in CMYK
    // JPEGs): the decode makes RGB of such a picture without it, and Qt
    // reads no CMYK profile, so keeping one would cost megabytes a picture
    // for nothing.
    static constexpr qint64 kMaxColourProfileBytes = 128 * 1024;

    // The size shape kept, shrunk to hold at most `pixels` (never enlarged).
    static QSize within(const QSize& size, qint64 pixels = kMaxDecodePixels)
    {
        const qint64 has = qint64(size.width()) * size.height();
        if (has <= pixels || has <= 0)
            return size;
        const double factor = std::sqrt(double(pixels) / double(has));
        return QSize(std::max(1, int(size.width() * factor)), std::max(1, int(size.height() * factor)));
    }
};

} // namespace imageformat
