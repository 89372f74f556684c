#pragma once
// Reads uploaded pictures before anything is stored: the header first (a
// picture whose size is over the limits is refused before a pixel is
// decoded), then the whole picture, so only bytes that decode as the JPEG
// or PNG they claim to be are kept; anything else is unsupported media.
// Each is decoded by its own library, every allocation bounded before it
// is made (imageformat::PictureLimits). Avatars and covers are stored
// re-encoded, no larger than the client shows them, upright as their EXIF
// orientation says and with their colour profile, unless it is past the
// bound a decode keeps (then without it, as sRGB). A picture kept as it
// came, its profile included, is refused with such a profile: every client
// that shows it would hold the profile with each decode.
//
// Only checkBytes() reads no more than a picture's first bytes; everything
// else reads the picture and runs where the decodes run (PictureWork), as
// a header alone may take long to read. Pure and thread-safe.
#include "imageformat/PictureLimits.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

namespace devserver {

class PictureCheck {
public:
    static constexpr qsizetype kMaxBytes = 5 * 1024 * 1024;
    static constexpr int kMaxSide = 4096;
    static constexpr qint64 kMaxPixels = qint64(kMaxSide) * kMaxSide;
    static_assert(kMaxPixels <= imageformat::PictureLimits::kMaxDecodePixels, "decoded whole to be checked");
    // The largest side of a stored avatar and of a stored cover.
    static constexpr int kAvatarSide = 640;
    static constexpr int kCoverSide = 1280;
    // Scans a JPEG may have: each one walks every block of the picture.
    static constexpr int kMaxJpegScans = 64;

    struct Picture {
        QImage image;
        QString extension; // "jpg" or "png"
        // Its colour profile was past the bound a decode keeps, and the
        // image is without it.
        bool profileDropped = false;
    };

    // Without reading the picture: throws ApiError as decode() does for no
    // bytes, too many, or bytes that do not start as a JPEG or PNG.
    static void checkBytes(const QByteArray& data);
    // The size the header gives, read without decoding a pixel. Throws as
    // decode() does, but for pixels that would not decode.
    static QSize headerSize(const QByteArray& data);
    // Throws ApiError: bad input for no bytes, too large for more than
    // kMaxBytes, a picture over the size limits, a JPEG of more than
    // kMaxJpegScans scans (counted by the decoder), of scans that walk its
    // blocks more often than an encoder's do, or of several scans and too
    // many samples (imageformat::JpegDecoder) or a PNG whose compressed
    // data runs past its picture (imageformat::PngInflation), unsupported
    // media for anything that is not a JPEG or PNG that decodes. With a
    // maxSide, a larger picture is decoded scaled down (shape kept) to at
    // most that many pixels a side. The decode asks shouldStop as it goes
    // and, told to stop, is refused as too complex: it has worked too long.
    static Picture decode(const QByteArray& data, int maxSide = 0, const std::function<bool()>& shouldStop = {});
    // For a picture kept as it came: decoded whole as decode() does, and
    // refused as too complex when its colour profile is past the bound a
    // decode keeps. Its extension.
    static QString checkAsUploaded(const QByteArray& data, const std::function<bool()>& shouldStop = {});
    // The picture no larger than maxSide a side, encoded in its own format.
    static QByteArray encode(const Picture& picture, int maxSide);

private:
    static Picture decodeJpeg(const QByteArray& data, const QSize& target, const std::function<bool()>& shouldStop);
    static Picture decodePng(const QByteArray& data, const QSize& target, const std::function<bool()>& shouldStop);
};

} // namespace devserver
