#pragma once
// libjpeg's source of a picture held in memory, handed over a piece at a
// time so that the decode can be stopped between two pieces, whatever part
// of the picture libjpeg is reading (libjpeg's own memory source hands the
// whole picture over at once, and its progress monitor is not called while
// the header is read):
//
//     JpegSource source(bytes, [](j_decompress_ptr info) { stopIfAsked(info); });
//     source.install(&info);   // before jpeg_read_header
//
// Past the end of the bytes it gives an end-of-image marker, as libjpeg's
// own memory source does, so a cut picture ends where it is cut. The bytes
// and the source must outlive the decode; `beforePiece` may leave the
// decode through libjpeg's error jump. One decode's, on its thread.
#include <QByteArray>

#include <cstdio> // jpeglib.h needs FILE

#include <jpeglib.h>

namespace imageformat {

class JpegSource {
public:
    // A piece: small enough to be read in well under a millisecond.
    static constexpr qsizetype kPieceBytes = 64 * 1024;

    using BeforePiece = void (*)(j_decompress_ptr);

    JpegSource(const QByteArray& data, BeforePiece beforePiece) : m_data(&data), m_beforePiece(beforePiece) {}
    JpegSource(const JpegSource&) = delete;
    JpegSource& operator=(const JpegSource&) = delete;

    void install(j_decompress_ptr info);

    // The next `count` bytes of whatever source `info` reads, for a marker
    // read by the caller's own processor.
    static void read(j_decompress_ptr info, char* out, qsizetype count);

private:
    static JpegSource& of(j_decompress_ptr info);
    static void onInit(j_decompress_ptr) {}
    static boolean onFill(j_decompress_ptr info);
    static void onSkip(j_decompress_ptr info, long count);
    static void onTerm(j_decompress_ptr) {}

    // First, so that libjpeg's pointer to it is a pointer to the source.
    jpeg_source_mgr m_manager{};
    const QByteArray* m_data;
    BeforePiece m_beforePiece;
    qsizetype m_handedOver = 0;
};

} // namespace imageformat
