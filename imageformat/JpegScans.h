#pragma once
// Counts the scans of a JPEG by walking its markers, without decoding it:
//
//     const imageformat::JpegScans found = imageformat::countJpegScans(bytes.constData(), bytes.size(), 64);
//     if (found.scans > 64)
//         refuse(); // out of proportion: decoding it would take minutes
//
// A progressive picture is decoded scan by scan, and every scan walks all
// the picture's blocks however few bytes it takes: a few thousand tiny
// scans hold a decoder for minutes. Encoders write a handful (ten for a
// colour picture in the usual progression), so a count far above that is
// refused before any pixel is decoded: by the service when a picture is
// uploaded, by the client before it decodes one it downloaded.
//
// Only a quick refusal: the decoder counts the scans again as it reads
// them and stops at its limit (JpegDecoder), since no walk of the bytes can
// promise to see what libjpeg sees. The walk follows libjpeg where it
// matters for the count: bytes where a marker should be are skipped up to
// the next 0xFF, as libjpeg skips them ("extraneous bytes before marker"),
// so a junk byte never hides the scans behind it.
//
// Header-only and plain C++. Cut or broken bytes end the walk (the decoder
// says what is wrong with them); it never reads past `size`.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

namespace imageformat {

struct JpegScans {
    int scans = 0;
    // Of the frame header: 3 for colour, 1 for grey.
    int components = 0;
};

namespace jpegscans_detail {

inline bool isRestart(unsigned char marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

// Markers without a length: a repeated start of image, the restarts and
// TEM (the end of the image ends the walk).
inline bool standsAlone(unsigned char marker)
{
    return marker == 0xD8 || isRestart(marker) || marker == 0x01;
}

// SOF0..SOF15 but DHT (C4), JPG (C8) and DAC (CC).
inline bool isFrameHeader(unsigned char marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Past the entropy-coded bytes that follow a scan header: to the next
// marker other than a restart (an escaped 0xFF is followed by 0, and a
// 0xFF may be followed by fill bytes).
inline std::size_t skipEntropyCoded(const unsigned char* bytes, std::size_t size, std::size_t pos)
{
    while (pos + 1 < size) {
        const void* found = std::memchr(bytes + pos, 0xFF, size - pos - 1);
        if (!found)
            return size;
        pos = std::size_t(static_cast<const unsigned char*>(found) - bytes);
        const unsigned char next = bytes[pos + 1];
        if (next != 0x00 && next != 0xFF && !isRestart(next))
            return pos;
        ++pos;
    }
    return size;
}

} // namespace jpegscans_detail

// The start-of-scan markers up to the end of the picture or of the bytes,
// and the components of the frame; zero scans for anything that does not
// start as a JPEG. Stops counting once past `limit` (scans is then
// limit + 1).
inline JpegScans countJpegScans(const char* data, std::size_t size, int limit = INT_MAX - 1)
{
    using namespace jpegscans_detail;
    JpegScans found;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    if (size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return found;
    std::size_t pos = 2; // after the start of image
    while (pos + 1 < size && found.scans <= limit) {
        if (bytes[pos] != 0xFF) { // junk where a marker should be
            const void* next = std::memchr(bytes + pos, 0xFF, size - pos);
            if (!next)
                break;
            pos = std::size_t(static_cast<const unsigned char*>(next) - bytes);
            continue;
        }
        const unsigned char marker = bytes[pos + 1];
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0x00) { // a stuffed zero outside a scan: junk as well
            pos += 2;
            continue;
        }
        if (marker == 0xD9) // end of image
            break;
        if (standsAlone(marker)) {
            pos += 2;
            continue;
        }
        if (pos + 3 >= size)
            break;
        const std::size_t length = (std::size_t(bytes[pos + 2]) << 8) | bytes[pos + 3];
        if (length < 2)
            break; // shorter than its own length field
        if (isFrameHeader(marker) && pos + 9 < size)
            found.components = std::max<int>(found.components, bytes[pos + 9]);
        pos += 2 + length;
        if (marker == 0xDA) {
            ++found.scans;
            pos = skipEntropyCoded(bytes, size, pos);
        }
    }
    found.scans = std::min(found.scans, limit + 1);
    return found;
}

} // namespace imageformat
