#pragma once
// Counts the scans of a JPEG by walking its markers, without decoding it.
// A progressive picture is decoded scan by scan, and every scan walks all
// the picture's blocks however few bytes it takes: a few thousand tiny
// scans hold a decoder for minutes. Encoders write a handful (ten for a
// colour picture in the usual progression), so a scan count far above
// that is refused before any pixel is decoded.
#include <QByteArray>

namespace devserver {

class JpegScans {
public:
    // The start-of-scan markers in the bytes, up to the end of the picture
    // or of the bytes; stops counting once past limit (answers limit + 1).
    static int count(const QByteArray& jpeg, int limit);
};

} // namespace devserver
