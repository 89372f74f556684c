#pragma once
// The pictures both ends are tried with, made here rather than stored:
// PNGs and JPEGs made to make a decoder allocate or work far more than
// their picture needs (floods of markers among them), pictures of kinds the service does not store, and
// honest photos (every EXIF orientation, a Display P3 one). Each row says
// what the client shows of it and what the stand-in service answers to it
// as an avatar.
//
//     for (const bltest::CraftedPicture& row : bltest::craftedPictures()) ...
//
// Header-only; the largest are 2 MiB of markers before a small photo.
#include "imageformat/PictureLimits.h"
#include "support/CraftedJpeg.h"
#include "support/CraftedPng.h"
#include "support/CraftedScans.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>
#include <QTransform>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace bltest {

// A PNG whose header says width x height of the given depth and colour
// type, over the given IDAT chunks.
inline QByteArray pngOfChunks(quint32 width, quint32 height, quint8 bitDepth, quint8 colourType,
                              const QList<QByteArray>& idats)
{
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    out << width << height << bitDepth << colourType << quint8(0) << quint8(0) << quint8(0);
    QByteArray png = QByteArray::fromHex("89504e470d0a1a0a") + pngChunk("IHDR", header);
    for (const QByteArray& idat : idats)
        png += pngChunk("IDAT", idat);
    return png + pngChunk("IEND", {});
}

// A 1 x 1 grey picture whose rows' stream runs on for `extra` zero bytes,
// after an empty IDAT chunk.
inline QByteArray pngWithEmptyFirstIdat(qint64 extra)
{
    return pngOfChunks(1, 1, 8, 0, {QByteArray(), zlibOfZeros(2 + extra)});
}

// A 128 x 128 grey picture whose rows' stream runs on for `extra` zero
// bytes, its first IDAT chunk ending just as 16 KiB have been inflated: a
// zlib header and one stored block of 16384 zeros.
inline QByteArray pngWithIdatEndingAt16KiB(qint64 extra)
{
    constexpr quint16 kStored = 16384;
    QByteArray first("\x78\x01\x00", 3);
    first += char(kStored & 0xff);
    first += char(kStored >> 8);
    first += char(~kStored & 0xff);
    first += char((~kStored >> 8) & 0xff);
    first += QByteArray(kStored, '\0');
    const qint64 rows = 128 * (128 + 1);
    const qint64 rest = rows - kStored + extra;
    // The rest: the pieces of zlibOfZeros, without its header, and the
    // check of every zero.
    QByteArray second = zlibOfZeros(rest).mid(2);
    second.chop(4);
    QByteArray check;
    QDataStream(&check, QIODevice::WriteOnly) << (quint32((rows + extra) % 65521) << 16 | 1u);
    return pngOfChunks(128, 128, 8, 0, {first, second + check});
}

// 54 bytes: a 1 x 1 picture's header, then a chunk of the given type that
// says it holds 0x7FFFFFFF bytes and holds thirteen.
inline QByteArray pngDeclaringAHugeChunk(const char* type)
{
    const QByteArray png = craftedPng(1, 1);
    QByteArray chunk;
    QDataStream(&chunk, QIODevice::WriteOnly) << quint32(0x7fffffff);
    chunk += QByteArray(type, 4) + QByteArray("Comment\0words", 13);
    return png.left(8 + 25) + chunk;
}

// RGBA at 16 bits a channel, every pixel zero: 8 bytes a pixel decoded.
inline QByteArray png16BitRgba(quint32 side)
{
    const qint64 rows = qint64(side) * (1 + qint64(side) * 8);
    return pngOfChunks(side, side, 16, 6, {zlibOfZeros(rows)});
}

// A small baseline JPEG whose frame header says `size`: what a decoder
// sets its buffers up from.
inline QByteArray jpegClaiming(const QSize& size)
{
    QImage small(64, 48, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    QByteArray jpeg = jpegOf(small, false);
    const qsizetype frame = jpeg.indexOf(QByteArray("\xff\xc0", 2));
    // Marker (2), length (2), precision (1), then height and width.
    qToBigEndian<quint16>(quint16(size.height()), jpeg.data() + frame + 5);
    qToBigEndian<quint16>(quint16(size.width()), jpeg.data() + frame + 7);
    return jpeg;
}

// 64 x 32 as it should show: red at the top left, blue at the top right,
// green at the bottom left, white at the bottom right.
inline QImage uprightPhoto()
{
    QImage image(64, 32, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 32, 16, Qt::red);
    painter.fillRect(32, 0, 32, 16, Qt::blue);
    painter.fillRect(0, 16, 32, 16, Qt::green);
    painter.fillRect(32, 16, 32, 16, Qt::white);
    return image;
}

// The photo stored as a camera turned `orientation` (EXIF's 1 to 8) stores
// it, and that orientation in an EXIF block after the start of the JPEG.
inline QByteArray photoWithOrientation(int orientation)
{
    const QImage upright = uprightPhoto();
    const QTransform quarter = QTransform().rotate(90);
    QImage stored;
    switch (orientation) {
    case 2: stored = upright.mirrored(true, false); break;
    case 3: stored = upright.mirrored(true, true); break;
    case 4: stored = upright.mirrored(false, true); break;
    case 5: stored = upright.transformed(quarter).mirrored(true, false); break; // transposed
    case 6: stored = upright.transformed(quarter.inverted()); break; // shown turned a quarter clockwise
    case 7: stored = upright.transformed(quarter).mirrored(false, true); break; // transversed
    case 8: stored = upright.transformed(quarter); break;
    default: stored = upright; break;
    }
    // "Exif\0\0", a big-endian TIFF header, one directory of one entry:
    // the orientation, a short.
    QByteArray exif("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 24);
    exif += char(0);
    exif += char(orientation);
    exif += QByteArray(2 + 4, '\0');
    QByteArray marker("\xff\xe1", 2);
    marker += char((exif.size() + 2) >> 8);
    marker += char((exif.size() + 2) & 0xff);
    return jpegOf(stored, false).insert(2, marker + exif);
}

inline QByteArray jpegInDisplayP3()
{
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 60));
    image.setColorSpace(QColorSpace::DisplayP3);
    return jpegOf(image, false);
}

// The JPEG with `bytes` of copies of one marker segment (the marker, its
// length and its data) after its start of image, before its own markers.
inline QByteArray jpegLedBy(const QByteArray& segment, qint64 bytes, const QByteArray& jpeg)
{
    return jpeg.left(2) + segment.repeated(bytes / segment.size()) + jpeg.mid(2);
}

// An APPn marker holding nothing (FF En 00 02), four bytes: the smallest a
// decoder that keeps them must still keep.
inline QByteArray emptyAppMarker(int n)
{
    QByteArray marker("\xff\xe0\x00\x02", 4);
    marker[1] = char(0xe0 + n);
    return marker;
}

// An APPn marker holding `data`.
inline QByteArray appMarker(int n, const QByteArray& data)
{
    QByteArray marker = emptyAppMarker(n);
    qToBigEndian<quint16>(quint16(data.size() + 2), marker.data() + 2);
    return marker + data;
}

// The JPEG with a colour profile in three APP2 pieces after its start, as
// ICC numbers them, among APP2 markers of other kinds, and an XMP block
// in an APP1 marker before them all.
inline QByteArray withProfileInPieces(const QByteArray& jpeg, const QByteArray& profile)
{
    const qsizetype third = profile.size() / 3 + 1;
    QByteArray markers = appMarker(1, "http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>") + emptyAppMarker(2);
    for (int piece = 0; piece < 3; ++piece) {
        QByteArray data("ICC_PROFILE\0", 12);
        data += char(piece + 1);
        data += char(3);
        markers += appMarker(2, data + profile.mid(piece * third, third));
        markers += appMarker(2, QByteArray("MPF\0II*\0", 8));
    }
    return jpeg.left(2) + markers + jpeg.mid(2);
}

// A square photo of random pixels, of about `bytes`: honest bytes that a
// decode cannot skip over, every one of them decoded.
inline QByteArray noisyJpegOfAbout(qint64 bytes)
{
    const auto ofSide = [](int side) {
        QImage image(side, side, QImage::Format_RGB32);
        quint32 state = 69;
        for (int y = 0; y < side; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < side; ++x) {
                state = state * 1664525u + 1013904223u;
                line[x] = QRgb(state >> 8) | 0xff000000u;
            }
        }
        return jpegOf(image, false);
    };
    // Noise takes some 0.6 bytes a pixel at the writer's quality; one more
    // try corrects the guess.
    const int guess = int(std::sqrt(double(bytes) / 0.6));
    const double error = double(bytes) / double(ofSide(guess).size());
    return ofSide(std::max(8, int(guess * std::sqrt(error))));
}

// A plain picture in any format Qt writes.
inline QByteArray encoded(const QSize& size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// ---- Colour profiles larger than a decode keeps ----------------------
// A decode keeps a profile up to PictureLimits::kMaxColourProfileBytes; Qt
// holds a kept one whole with every image tagged with it.

// Display P3's profile made `bytes` long (a multiple of four, as ICC
// profiles are) by a tag of its own that no reader knows: still a valid
// profile, of the same colour space.
inline QByteArray displayP3ProfileOf(qint64 bytes)
{
    QByteArray profile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    constexpr int kTagCount = 128; // after the header; the tag table follows
    constexpr int kTagEntry = 12; // signature, offset, size
    const quint32 tags = qFromBigEndian<quint32>(profile.constData() + kTagCount);
    // One entry more moves every tag's data along.
    for (quint32 i = 0; i < tags; ++i) {
        char* offset = profile.data() + kTagCount + 4 + kTagEntry * i + 4;
        qToBigEndian<quint32>(qFromBigEndian<quint32>(offset) + kTagEntry, offset);
    }
    const quint32 padStart = quint32(profile.size() + kTagEntry + 3) & ~3u;
    QByteArray entry("blpd", 4);
    entry += QByteArray(8, '\0');
    qToBigEndian<quint32>(padStart, entry.data() + 4);
    qToBigEndian<quint32>(quint32(bytes - padStart), entry.data() + 8);
    profile.insert(kTagCount + 4 + kTagEntry * tags, entry);
    qToBigEndian<quint32>(tags + 1, profile.data() + kTagCount);
    profile += QByteArray(qsizetype(padStart) - profile.size(), '\0');
    profile += QByteArray("blpd", 4) + QByteArray(qsizetype(bytes - padStart - 4), '\0');
    qToBigEndian<quint32>(quint32(profile.size()), profile.data());
    return profile;
}

// A 64 x 64 RGB PNG tagged with the profile, compressed as writers do (a
// few KiB for megabytes of a profile mostly empty).
inline QByteArray pngWithProfile(const QByteArray& profile)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 60));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    constexpr qsizetype kAfterHeader = 8 + 25; // the signature, the header chunk
    const QByteArray iccp = pngChunk("iCCP", QByteArray("P3\0\0", 4) + qCompress(profile, 9).mid(4));
    return png.left(kAfterHeader) + iccp + png.mid(kAfterHeader);
}

// A 64 x 48 photo with the profile in as many APP2 pieces as it takes,
// each as large as a marker holds, as ICC numbers them.
inline QByteArray jpegWithProfile(const QByteArray& profile)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 60));
    const QByteArray jpeg = jpegOf(image, false);
    constexpr qsizetype kPiece = 65535 - 2 - 14; // the length, "ICC_PROFILE\0" and the numbers
    const int pieces = int((profile.size() + kPiece - 1) / kPiece);
    QByteArray markers;
    for (int piece = 0; piece < pieces; ++piece) {
        QByteArray data("ICC_PROFILE\0", 12);
        data += char(piece + 1);
        data += char(pieces);
        markers += appMarker(2, data + profile.mid(piece * kPiece, kPiece));
    }
    return jpeg.left(2) + markers + jpeg.mid(2);
}
// ---- end of colour profiles ------------------------------------------

// The most a decode of any row may hold at its peak: what a decode may
// make, and as much again for the copy at the size shown and the
// libraries' own buffers.
constexpr long kMostHeldKiB = 2 * imageformat::PictureLimits::kMaxDecodeBytes / 1024;

// Whether the image shows uprightPhoto() as it should, its corners in
// their colours (give or take what JPEG makes of them).
inline bool showsUpright(const QImage& image)
{
    const auto near = [](QRgb pixel, QColor expected) {
        const QColor found(pixel);
        return std::abs(found.red() - expected.red()) < 48 && std::abs(found.green() - expected.green()) < 48
            && std::abs(found.blue() - expected.blue()) < 48;
    };
    const int right = image.width() - 5;
    const int bottom = image.height() - 5;
    return near(image.pixel(4, 4), Qt::red) && near(image.pixel(right, 4), Qt::blue)
        && near(image.pixel(4, bottom), Qt::green) && near(image.pixel(right, bottom), Qt::white);
}

struct CraftedPicture {
    QString name;
    QByteArray bytes;
    // The client's decode for a screen of 1242 x 2208 pixels, covered, as
    // the image loader asks for a picture shown without a size: the size
    // shown, or the error of a failed load.
    QSize shown;
    QString error;
    // The stand-in's answer to it as an avatar, and the avatar stored.
    int code = 200;
    QSize stored;
    int orientation = 0; // of an honest photo, shown upright
    bool displayP3 = false;
};

inline QSize screenCovered()
{
    return QSize(1242, 2208);
}

// --- Scans out of proportion to the picture ------------------------------
// Progressive JPEGs of 512 x 512 in one colour whose one scan, covering
// every block of its components, repeats: within the count of scans either
// end takes, but their blocks decoded many times the picture's own. Beside
// them honest progressive photos, in libjpeg's progression and in a longer
// one as optimising encoders write, still shown.
inline QList<CraftedPicture> repeatedScanPictures()
{
    const QImage photo = smoothPhoto(QSize(512, 512));
    const QByteArray arithmetic = progressiveJpegOf(flatPhoto(photo.size()), Coding::Arithmetic);
    const QByteArray huffman = progressiveJpegOf(flatPhoto(photo.size()), Coding::Huffman);
    const QString tooManyScans = QStringLiteral("too many scans");
    const auto refused = [&tooManyScans](const QString& name, const QByteArray& bytes) {
        return CraftedPicture{name, bytes, QSize(), tooManyScans, 413, QSize(), 0, false};
    };
    const auto shown = [](const QString& name, const QByteArray& bytes) {
        return CraftedPicture{name, bytes, QSize(512, 512), {}, 200, QSize(512, 512), 0, false};
    };
    return {
        refused("an arithmetic-coded progressive JPEG whose DC scan of every block repeats 50 times",
                withScanRepeated(arithmetic, 0, 50)),
        refused("a Huffman-coded progressive JPEG whose DC scan of every block repeats 50 times",
                withScanRepeated(huffman, 0, 50)),
        refused("a Huffman-coded progressive JPEG whose first scan of the brightness repeats 50 times",
                withScanRepeated(huffman, 1, 50)),
        shown("a progressive photo", progressiveJpegOf(photo, Coding::Huffman)),
        shown("an arithmetic-coded progressive photo", progressiveJpegOf(photo, Coding::Arithmetic)),
        shown("a progressive photo of optimised scans", progressiveJpegOf(photo, Coding::Huffman, longestHonestScript())),
        shown("an arithmetic-coded progressive photo of optimised scans",
              progressiveJpegOf(photo, Coding::Arithmetic, longestHonestScript())),
    };
}
// --- end of the scans' rows ------------------------------------------------

// ---- Colour profile rows ----------------------------------------------
// Shown and stored without a profile past the bound (as sRGB); refused as a
// board picture, which is kept as uploaded and would keep it.
struct ColourProfileRow {
    CraftedPicture picture;
    int boardCode = 200;
};

inline QList<ColourProfileRow> colourProfileRows()
{
    constexpr qint64 kBound = imageformat::PictureLimits::kMaxColourProfileBytes;
    const auto kept = [](const QString& name, const QByteArray& bytes, const QSize& size) {
        return ColourProfileRow{{name, bytes, size, {}, 200, size, 0, true}, 200};
    };
    const auto dropped = [](const QString& name, const QByteArray& bytes, const QSize& size) {
        return ColourProfileRow{{name, bytes, size, {}, 200, size, 0, false}, 413};
    };
    return {
        dropped("a 64 x 64 PNG whose colour profile inflates to 7.9 MB", pngWithProfile(displayP3ProfileOf(7900000)),
                QSize(64, 64)),
        dropped("a 64 x 48 JPEG whose colour profile takes 5.1 MB in 78 pieces",
                jpegWithProfile(displayP3ProfileOf(5100000)), QSize(64, 48)),
        kept("a 64 x 64 PNG whose Display P3 profile inflates to 128 KiB", pngWithProfile(displayP3ProfileOf(kBound)),
             QSize(64, 64)),
        dropped("the same PNG, its profile 4 bytes larger", pngWithProfile(displayP3ProfileOf(kBound + 4)),
                QSize(64, 64)),
        kept("a 64 x 48 JPEG whose Display P3 profile takes 128 KiB in 3 pieces",
             jpegWithProfile(displayP3ProfileOf(kBound)), QSize(64, 48)),
        dropped("the same JPEG, its profile 4 bytes larger", jpegWithProfile(displayP3ProfileOf(kBound + 4)),
                QSize(64, 48)),
    };
}
// ---- end of colour profile rows ---------------------------------------

inline QList<CraftedPicture> craftedPictures()
{
    constexpr qint64 kRunsOn = 64LL * 1024 * 1024;
    const QString tooMuch = QStringLiteral("too much image data");
    const QString notAnImage = QStringLiteral("not an image");
    const auto refused = [](const QString& name, const QByteArray& bytes, const QString& error, int code) {
        return CraftedPicture{name, bytes, QSize(), error, code, QSize(), 0, false};
    };
    QList<CraftedPicture> rows = {
        refused("a PNG whose first IDAT is empty", pngWithEmptyFirstIdat(kRunsOn), tooMuch, 413),
        refused("a PNG whose IDAT ends where 16 KiB are inflated", pngWithIdatEndingAt16KiB(kRunsOn), tooMuch, 413),
        {"a 65500 x 1832 JPEG", jpegClaiming(QSize(65500, 1832)), QSize(1242, 34), {}, 413, QSize(), 0, false},
        {"a 16-bit RGBA PNG of 4096 x 4096", png16BitRgba(4096), QSize(2208, 2208), {}, 200, QSize(640, 640), 0,
         false},
        refused("an SVG",
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
                "<rect width=\"64\" height=\"64\" fill=\"teal\"/></svg>",
                notAnImage, 415),
        refused("a GIF",
                QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401"
                                    "003b"),
                notAnImage, 415),
        refused("a BMP", encoded(QSize(16, 16), "BMP"), notAnImage, 415),
        {"a Display P3 photo", jpegInDisplayP3(), QSize(48, 48), {}, 200, QSize(48, 48), 0, true},
    };
    for (const char* type : {"tEXt", "sPLT", "pCAL", "sCAL"}) {
        rows.append(refused(QStringLiteral("a 54-byte PNG whose %1 chunk says 2 GiB").arg(QLatin1String(type)),
                            pngDeclaringAHugeChunk(type), notAnImage, 415));
    }
    for (const ColourProfileRow& row : colourProfileRows())
        rows.append(row.picture);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        rows.append({QStringLiteral("a photo of orientation %1").arg(orientation), photoWithOrientation(orientation),
                     QSize(64, 32), {}, 200, QSize(64, 32), orientation, false});
    }
    // Floods of the markers a decode reads (APP1 for the orientation, APP2
    // for the colour profile) before the ones that count: each kept, they
    // held a decode for minutes.
    constexpr qint64 kFlood = 2 * 1024 * 1024;
    rows.append({"a photo of orientation 6 led by 2 MiB of empty APP1 markers",
                 jpegLedBy(emptyAppMarker(1), kFlood, photoWithOrientation(6)), QSize(64, 32), {}, 200,
                 QSize(64, 32), 6, false});
    rows.append({"a Display P3 photo led by 2 MiB of empty APP2 markers",
                 jpegLedBy(emptyAppMarker(2), kFlood, jpegInDisplayP3()), QSize(48, 48), {}, 200, QSize(48, 48), 0,
                 true});
    // What a decode keeps of them still finds what counts among others.
    rows.append({"a photo of orientation 6, its EXIF after XMP, its Display P3 profile in pieces",
                 withProfileInPieces(photoWithOrientation(6), QColorSpace(QColorSpace::DisplayP3).iccProfile()),
                 QSize(64, 32), {}, 200, QSize(64, 32), 6, true});
    rows += repeatedScanPictures();
    return rows;
}

} // namespace bltest
