#pragma once
// PNG bytes made for tests of what reads pictures before decoding them: a
// grey picture whose header says any size, over any compressed rows (what
// a decompression bomb looks like), and a 1 x 1 picture whose compressed
// rows run on past it (what libpng inflates to the end all the same).
//
//     const QByteArray bomb = bltest::craftedPng(8000, 8000);
//     const QByteArray runsOn = bltest::pngWithDataAfterItsRows(16 * 1024 * 1024);
//     const QByteArray talks = bltest::withCompressedComment(png, bltest::zlibOfZeros(16 * 1024 * 1024));
#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include <zlib.h>

#include <algorithm>
#include <optional>

namespace bltest {

inline QByteArray pngChunk(const char* type, const QByteArray& body)
{
    QByteArray chunk;
    QDataStream out(&chunk, QIODevice::WriteOnly);
    out << quint32(body.size());
    chunk += QByteArray(type, 4) + body;
    // CRC-32 of type and body, as PNG readers check it.
    quint32 crc = 0xffffffffu;
    for (char byte : chunk.mid(4)) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    QByteArray tail;
    QDataStream(&tail, QIODevice::WriteOnly) << crc;
    return chunk + tail;
}

// 8-bit grey pixels whose header says width x height, with the given
// compressed pixel data (by default all rows of zeros, deflated: a few
// kilobytes that decode to width x height bytes).
inline QByteArray craftedPng(quint32 width, quint32 height, std::optional<QByteArray> compressed = std::nullopt)
{
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    out << width << height << quint8(8) << quint8(0) << quint8(0) << quint8(0) << quint8(0);
    if (!compressed) {
        // Rows of a filter byte and zeros, deflated (qCompress puts a length first).
        const qint64 raw = (qint64(width) + 1) * height;
        compressed = qCompress(QByteArray(qsizetype(std::min<qint64>(raw, 64LL * 1024 * 1024)), '\0'), 9).mid(4);
    }
    return QByteArray::fromHex("89504e470d0a1a0a") + pngChunk("IHDR", header) + pngChunk("IDAT", *compressed)
        + pngChunk("IEND", {});
}

// Zero bytes as raw deflate data, flushed whole: byte-aligned and free of
// references to what came before, so that such pieces follow each other.
inline QByteArray deflatedZeros(qsizetype count)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray zeros(count, '\0');
    QByteArray out(qsizetype(deflateBound(&stream, uLong(count))) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
    stream.avail_in = uInt(count);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FULL_FLUSH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// A zlib stream of `count` zero bytes, made of repeated pieces so that
// gigabytes never exist (a thousand to one, as deflate's best).
inline QByteArray zlibOfZeros(qint64 count)
{
    constexpr qint64 kPiece = 1 << 20;
    const QByteArray piece = deflatedZeros(kPiece);
    QByteArray stream("\x78\xda", 2);
    stream += piece.repeated(qsizetype(count / kPiece));
    if (count % kPiece != 0)
        stream += deflatedZeros(qsizetype(count % kPiece));
    stream += QByteArray("\x03\x00", 2); // an empty last block
    // Adler-32 of zeros: the byte sum stays 1, the running sum counts them.
    const quint32 adler = quint32(count % 65521) << 16 | 1u;
    QByteArray check;
    QDataStream(&check, QIODevice::WriteOnly) << adler;
    return stream + check;
}

// A 1 x 1 grey picture (its row: a filter byte and one pixel) whose zlib
// stream holds `extra` zero bytes more.
inline QByteArray pngWithDataAfterItsRows(qint64 extra)
{
    return craftedPng(1, 1, zlibOfZeros(2 + extra));
}

// The PNG with a compressed comment after its header chunk, whose text is
// the zlib stream given (libpng inflates it while it reads the header).
inline QByteArray withCompressedComment(const QByteArray& png, const QByteArray& zlibText)
{
    constexpr qsizetype kAfterHeader = 8 + 25; // the signature, the header chunk
    return png.left(kAfterHeader) + pngChunk("zTXt", QByteArray("Comment\0\0", 9) + zlibText) + png.mid(kAfterHeader);
}

} // namespace bltest
