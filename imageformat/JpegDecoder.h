#pragma once
// Decodes a JPEG with libjpeg itself, so that the decoder is what counts
// the scans and what holds the work to its limits:
//
//     imageformat::JpegDecoder::Limits limits;
//     limits.maxScans = 64;
//     limits.maxPixels = 4096 * 4096;
//     const auto decoded = imageformat::JpegDecoder::decode(bytes, QSize(640, 640), limits);
//     if (decoded.failure != imageformat::JpegDecoder::Failure::None) refuse();
//
// Every scan of a progressive JPEG walks all the picture's blocks again, so
// a picture of thousands of tiny scans holds a decoder for minutes. A walk
// over the bytes before decoding (JpegScans.h) refuses the plain cases
// quickly, but what libjpeg reads is only known while libjpeg reads it:
// its progress monitor, called before each row of blocks and each scan it
// takes in, sees the scans it has met and stops the decode past the limit.
// It counts the blocks each scan walks as well, before the scan decodes
// one: past maxScanCoverage times the picture's own blocks, the decode
// stops the same way, however few scans made them
// (PictureLimits::kMaxScanCoverage).
// The same call asks `shouldStop`, and so does each piece of the bytes
// libjpeg reads (JpegSource), the header's included: a decode nobody waits
// for any more ends within a row of blocks or a piece.
//
// Of the markers, only the first EXIF block and the colour profile's
// pieces are kept (JpegMarkers): a picture of any number of markers costs
// time in step with its bytes.
//
// A JPEG of several scans holds its whole coefficient buffer, two bytes a
// sample at the full size however small the decode, so such a picture gets
// a lower limit in samples (pixels times the samples each keeps after
// subsampling) than the pixel limit of a single-scan one, which libjpeg
// decodes row by row. What the decode makes is within maxDecodedPixels
// (PictureLimits.h), the scale chosen to fit it.
//
// The picture comes upright as its EXIF orientation says (each row is put
// where it shows as it is read, so no turned copy is made) and tagged with
// its colour profile, so that a re-encode keeps it; a profile past
// PictureLimits::kMaxColourProfileBytes is left out. Sizes, asked and
// answered, are as the picture shows.
//
// Shared by the client and the stand-in service. Pure and thread-safe.
#include "imageformat/PictureLimits.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <climits>
#include <functional>

namespace imageformat {

class JpegDecoder {
public:
    struct Limits {
        int maxScans = INT_MAX;
        // Of each colour component of the frame (a colour picture has three).
        int maxScansPerComponent = INT_MAX;
        qint64 maxPixels = PictureLimits::kMaxJpegPixels;
        qint64 maxProgressiveSamples = PictureLimits::kMaxProgressiveSamples;
        qint64 maxDecodedPixels = PictureLimits::kMaxDecodePixels;
        // The blocks the scans walk, summed, over the picture's own (of all
        // its components).
        int maxScanCoverage = PictureLimits::kMaxScanCoverage;
    };

    enum class Failure {
        None,
        NotAJpeg,     // or broken before its first scan
        TooLarge,     // pixels, or the samples of a picture of several scans
        TooManyScans, // met while decoding, or scans walking too many blocks
        Stopped,      // shouldStop said so
    };

    struct Result {
        QImage image; // null on failure
        Failure failure = Failure::None;
        QSize sourceSize; // as it shows, from the frame header and EXIF, once read
        int orientation = 1; // EXIF's, already applied to the image
        int scansRead = 0;
        // A colour profile past its bound was left out: the picture shows
        // as sRGB.
        bool profileDropped = false;
    };

    // By its first bytes, as the service tells a JPEG upload.
    static bool isJpeg(const QByteArray& data) { return data.startsWith("\xff\xd8\xff"); }

    // Decoded at the smallest of libjpeg's scales (1/8 steps) that still
    // covers `atLeast` in both directions, or the largest within
    // maxDecodedPixels; whole when it is empty. Grey pictures come as
    // Grayscale8, every other as RGB32.
    static Result decode(const QByteArray& data, const QSize& atLeast, const Limits& limits,
                         const std::function<bool()>& shouldStop = {});
    // The header alone: sourceSize and orientation, or NotAJpeg (Stopped
    // when shouldStop said so).
    static Result readHeader(const QByteArray& data, const std::function<bool()>& shouldStop = {});
};

} // namespace imageformat
