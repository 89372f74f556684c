#include "devserver/JpegScans.h"

namespace devserver {

namespace {

constexpr unsigned char kMarkerStart = 0xFF;
constexpr unsigned char kStartOfScan = 0xDA;
constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kTemporary = 0x01;

bool isRestart(unsigned char marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

// Markers without a length: SOI, EOI, the restarts and TEM.
bool standsAlone(unsigned char marker)
{
    return marker == 0xD8 || marker == kEndOfImage || isRestart(marker) || marker == kTemporary;
}

// The position of the next marker's 0xFF after the entropy-coded data that
// starts at pos: a stuffed 0xFF 0x00 and the restarts belong to the data.
qsizetype skipEntropyData(const QByteArray& bytes, qsizetype pos)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    while (pos + 1 < size) {
        if (data[pos] != kMarkerStart) {
            ++pos;
            continue;
        }
        const unsigned char next = data[pos + 1];
        if (next == 0x00 || isRestart(next) || next == kMarkerStart)
            pos += next == kMarkerStart ? 1 : 2;
        else
            return pos;
    }
    return size;
}

} // namespace

int JpegScans::count(const QByteArray& jpeg, int limit)
{
    const auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const qsizetype size = jpeg.size();
    int scans = 0;
    qsizetype pos = 2; // after the start of image
    while (pos + 1 < size && scans <= limit) {
        if (data[pos] != kMarkerStart)
            return scans; // not a marker: the decoder refuses it
        const unsigned char marker = data[pos + 1];
        if (marker == kMarkerStart) {
            ++pos; // fill byte
            continue;
        }
        pos += 2;
        if (marker == kEndOfImage)
            return scans;
        if (standsAlone(marker))
            continue;
        if (pos + 1 >= size)
            return scans;
        const qsizetype length = (qsizetype(data[pos]) << 8) | data[pos + 1];
        if (length < 2)
            return scans;
        pos += length;
        if (marker == kStartOfScan) {
            ++scans;
            pos = skipEntropyData(jpeg, pos);
        }
    }
    return qMin(scans, limit + 1);
}

} // namespace devserver
