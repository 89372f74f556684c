#pragma once
// Decodes a PNG with libpng itself, every allocation bounded before it is
// made:
//
//     const auto decoded = imageformat::PngDecoder::decode(bytes, imageformat::PngDecoder::Limits());
//     if (decoded.failure != imageformat::PngDecoder::Failure::None) refuse();
//
// The header's size is checked before a row is read (PictureLimits.h);
// libpng's own limits bound its sides, each chunk it reads and how many of
// a kind it keeps, and chunks nobody shows (text, suggested palettes,
// calibration) are skipped unread, whatever length they declare, and so
// is a colour profile past PictureLimits::kMaxColourProfileBytes. Pixels
// come at 8 bits a channel whatever the picture stores (16 bits are
// reduced as they are read), so a decode makes four bytes a pixel, its
// colour profile kept on the image.
//
// libpng inflates the rows' stream to its end, even past the last row, and
// compressed metadata as it comes: PngInflation refuses before decoding
// what would inflate past the picture. A decode asks `shouldStop` as that
// check inflates, at each read of the bytes and after each row, and ends
// there when told.
//
// Shared by the client and the stand-in service. Pure and thread-safe.
#include "imageformat/PictureLimits.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>

namespace imageformat {

class PngDecoder {
public:
    struct Limits {
        qint64 maxPixels = PictureLimits::kMaxPngPixels;
    };

    enum class Failure {
        None,
        NotAPng,     // or cut, or broken
        TooLarge,    // pixels, a side, or a chunk
        TooMuchData, // compressed data that inflates past the picture
        Stopped,     // shouldStop said so
    };

    struct Result {
        QImage image; // null on failure; ARGB32_Premultiplied, or RGB32 without alpha
        Failure failure = Failure::None;
        QSize sourceSize; // from the header, once read
        // A colour profile past its bound was left out: the picture shows
        // as sRGB.
        bool profileDropped = false;
    };

    static bool isPng(const QByteArray& data);
    // The header alone: sourceSize, or NotAPng.
    static Result readHeader(const QByteArray& data);
    // Whole, at the picture's size.
    static Result decode(const QByteArray& data, const Limits& limits,
                         const std::function<bool()>& shouldStop = {});
};

} // namespace imageformat
