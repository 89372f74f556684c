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
// The same call asks `shouldStop`, so a decode nobody waits for any more
// ends within a row of blocks.
//
// A JPEG of several scans holds its whole coefficient buffer, two bytes a
// sample at the full size however small the decode, so such a picture gets
// a lower limit in samples (pixels times the samples each keeps after
// subsampling) than the pixel limit of a single-scan one, which libjpeg
// decodes row by row.
//
// Shared by the client and the stand-in service. Pure and thread-safe.
#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QSize>

#include <climits>
#include <functional>

namespace imageformat {

class JpegDecoder {
public:
    // 64 Mi samples: 128 MiB of coefficients, a 4096 x 4096 picture of
    // four full components or a colour photo of 40 megapixels subsampled
    // as cameras do.
    static constexpr qint64 kMaxProgressiveSamples = 64LL * 1024 * 1024;

    struct Limits {
        int maxScans = INT_MAX;
        // Of each colour component of the frame (a colour picture has three).
        int maxScansPerComponent = INT_MAX;
        qint64 maxPixels = LLONG_MAX;
        qint64 maxProgressiveSamples = kMaxProgressiveSamples;
    };

    enum class Failure {
        None,
        NotAJpeg,     // or broken before its first scan
        TooLarge,     // pixels, or the samples of a picture of several scans
        TooManyScans, // met while decoding
        Stopped,      // shouldStop said so
    };

    struct Result {
        QImage image; // null on failure
        Failure failure = Failure::None;
        QSize sourceSize; // from the frame header, once read
        int scansRead = 0;
    };

    // Decoded at the smallest of libjpeg's scales (1/8 steps) that still
    // covers `atLeast` in both directions; whole when it is empty. Grey
    // pictures come as Grayscale8, every other as RGB32.
    static Result decode(const QByteArray& data, const QSize& atLeast, const Limits& limits,
                         const std::function<bool()>& shouldStop = {});

    // The picture turned as its EXIF orientation says (QImageReader's
    // transformation()), which libjpeg leaves to the caller.
    static QImage oriented(const QImage& image, QImageIOHandler::Transformations transformation);
};

} // namespace imageformat
