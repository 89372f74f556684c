#pragma once
// Whether what a PNG inflates to stays within what its picture needs,
// checked before it is decoded:
//
//     if (!imageformat::PngInflation::metadataIsBounded(bytes))
//         refuse(); // a quick refusal of compressed text out of proportion
//     ... header read, size within the pixel limit ...
//     if (imageformat::PngInflation::checkRows(bytes, shouldStop) != PngInflation::Verdict::Bounded)
//         refuse(); // data after the image: it would inflate for seconds
//
// A PNG's rows are one zlib stream, and libpng inflates that stream to its
// end even past the last row: a 1 x 1 picture whose stream runs on for a
// few megabytes inflates gigabytes before the decode ends. So the stream
// is inflated here, into a small scratch buffer, no further than the rows
// the header describes (filter bytes and Adam7 passes counted), and the
// compressed metadata no further than kMaxMetadataBytes in all: past
// either, the picture is refused before a byte of it is decoded
// (PngDecoder asks both). A colour profile is inflated here no further
// than a decode keeps one (PictureLimits::kMaxColourProfileBytes), so that
// a larger one is skipped unread, as text is. The stream is followed across its chunks as
// libpng follows it: an empty chunk, or one that ends just where the
// scratch buffer fills, is no end of it. The cost is one more inflate of
// an honest picture's rows, small beside its decode (a quarter of the
// time of 4096 x 4096 at 16 bits), and like the decode it asks whether to
// go on as it inflates.
//
// Anything that is not a PNG, or is cut or broken, is left for the decoder
// to refuse: only what would inflate too much is judged here. Pure and
// thread-safe.
#include "imageformat/PictureLimits.h"

#include <QByteArray>

#include <functional>

namespace imageformat {

class PngInflation {
public:
    // Text and colour profiles, inflated, in all.
    static constexpr qint64 kMaxMetadataBytes = PictureLimits::kMaxPngMetadataBytes;

    // False when the compressed metadata inflates to more than
    // kMaxMetadataBytes. Cheap: check it before the header is read, which
    // inflates the metadata that comes before the rows.
    static bool metadataIsBounded(const QByteArray& png);
    // False when a colour profile (an iCCP chunk) inflates to more than
    // PictureLimits::kMaxColourProfileBytes. As cheap, once the metadata
    // is bounded.
    static bool profileIsBounded(const QByteArray& png);
    enum class Verdict {
        Bounded,
        TooMuch, // inflates past its bound
        Stopped, // shouldStop said so
    };
    // TooMuch when the rows' stream inflates to more than the rows. As
    // costly as inflating them: check it once the size passed the pixel
    // limit. Asks `shouldStop` before each 16 KiB it inflates.
    static Verdict checkRows(const QByteArray& png, const std::function<bool()>& shouldStop = {});

    // The inflated bytes of the rows of a picture as its header describes
    // it: a filter byte and the packed pixels of each row of each pass;
    // -1 for a colour type or depth PNG does not have.
    static qint64 rowBytes(quint32 width, quint32 height, int bitDepth, int colourType, bool interlaced);

private:
    enum class Part { Metadata, Profile, Rows };
    static Verdict check(const QByteArray& png, Part part, const std::function<bool()>& shouldStop);
};

} // namespace imageformat
