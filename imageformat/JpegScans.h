#pragma once
// Counts the scans of a JPEG by walking its markers, without decoding it,
// and the blocks they walk:
//
//     const imageformat::JpegScans found = imageformat::countJpegScans(bytes.constData(), bytes.size(), 64);
//     if (found.scans > 64 || found.walkBlocksMoreThan(PictureLimits::kMaxScanCoverage))
//         refuse(); // out of proportion: decoding it would take minutes
//
// A progressive picture is decoded scan by scan, and every scan walks all
// the picture's blocks however few bytes it takes: a few thousand tiny
// scans hold a decoder for minutes. Encoders write a handful (ten for a
// colour picture in the usual progression), so a count far above that is
// refused before any pixel is decoded: by the service when a picture is
// uploaded, by the client before it decodes one it downloaded. So is one
// whose few scans walk its blocks far more often than an encoder's do.
//
// Only a quick refusal: the decoder counts the scans and their blocks again
// as it reads them and stops at its limits (JpegDecoder), since no walk of the bytes can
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
    // The blocks the scans walk, summed (each scan its components' blocks,
    // in whole MCUs when it holds several), and the picture's own as the
    // decoder holds them (each component's in whole MCUs): as the decoder
    // counts them, from the first frame header. No blocks without one.
    long long blocksWalked = 0;
    long long pictureBlocks = 0;

    // Whether the scans walk the picture's blocks more than `times` over
    // (JpegDecoder::Limits::maxScanCoverage).
    bool walkBlocksMoreThan(int times) const { return pictureBlocks > 0 && blocksWalked > times * pictureBlocks; }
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

// The first frame header's size and components, for the blocks a scan
// walks: none counted when it is missing, cut or out of what libjpeg takes.
class Frame {
public:
    static constexpr int kMaxComponents = 10; // libjpeg's

    // Of the frame header `segment` (from its marker on, `length` bytes).
    bool read(const unsigned char* segment, std::size_t length)
    {
        if (length < 10)
            return false;
        m_height = (static_cast<long long>(segment[5]) << 8) | segment[6];
        m_width = (static_cast<long long>(segment[7]) << 8) | segment[8];
        m_count = segment[9];
        if (m_count < 1 || m_count > kMaxComponents || length < 10 + 3 * std::size_t(m_count))
            return false;
        for (int i = 0; i < m_count; ++i) {
            m_ids[i] = segment[10 + 3 * i];
            m_h[i] = segment[11 + 3 * i] >> 4;
            m_v[i] = segment[11 + 3 * i] & 15;
            if (m_h[i] < 1 || m_h[i] > 4 || m_v[i] < 1 || m_v[i] > 4)
                return false;
            m_maxH = std::max(m_maxH, m_h[i]);
            m_maxV = std::max(m_maxV, m_v[i]);
        }
        m_valid = true;
        return true;
    }

    bool isValid() const { return m_valid; }

    long long pictureBlocks() const
    {
        long long blocks = 0;
        for (int i = 0; i < m_count; ++i)
            blocks += roundedUp(widthInBlocks(i), m_h[i]) * roundedUp(heightInBlocks(i), m_v[i]);
        return blocks;
    }

    // Of the scan header `segment` (from its marker on, `length` bytes); 0
    // for a component the frame does not have.
    long long scanBlocks(const unsigned char* segment, std::size_t length) const
    {
        const int count = length >= 5 ? segment[4] : 0;
        if (count < 1 || length < 5 + 2 * std::size_t(count))
            return 0;
        long long mcuBlocks = 0;
        int only = -1;
        for (int j = 0; j < count; ++j) {
            const int i = indexOf(segment[5 + 2 * j]);
            if (i < 0)
                return 0;
            mcuBlocks += m_h[i] * m_v[i];
            only = i;
        }
        if (count == 1)
            return widthInBlocks(only) * heightInBlocks(only);
        return divRoundUp(m_width, 8LL * m_maxH) * divRoundUp(m_height, 8LL * m_maxV) * mcuBlocks;
    }

private:
    static long long divRoundUp(long long a, long long b) { return (a + b - 1) / b; }
    static long long roundedUp(long long a, long long b) { return divRoundUp(a, b) * b; }
    long long widthInBlocks(int i) const { return divRoundUp(m_width * m_h[i], 8LL * m_maxH); }
    long long heightInBlocks(int i) const { return divRoundUp(m_height * m_v[i], 8LL * m_maxV); }
    int indexOf(int id) const
    {
        for (int i = 0; i < m_count; ++i) {
            if (m_ids[i] == id)
                return i;
        }
        return -1;
    }

    bool m_valid = false;
    long long m_width = 0;
    long long m_height = 0;
    int m_count = 0;
    int m_ids[kMaxComponents] = {};
    int m_h[kMaxComponents] = {};
    int m_v[kMaxComponents] = {};
    int m_maxH = 1;
    int m_maxV = 1;
};

} // namespace jpegscans_detail

// The start-of-scan markers up to the end of the picture or of the bytes,
// and the components of the frame; zero scans for anything that does not
// start as a JPEG. Stops counting once past `limit` (scans is then
// limit + 1).
inline JpegScans countJpegScans(const char* data, std::size_t size, int limit = INT_MAX - 1)
{
    using namespace jpegscans_detail;
    JpegScans found;
    Frame frame;
    bool frameRead = false;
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
        const std::size_t segmentBytes = std::min(length + 2, size - pos); // from its marker on
        if (isFrameHeader(marker) && pos + 9 < size)
            found.components = std::max<int>(found.components, bytes[pos + 9]);
        if (isFrameHeader(marker) && !frameRead) {
            frameRead = true;
            if (frame.read(bytes + pos, segmentBytes))
                found.pictureBlocks = frame.pictureBlocks();
        }
        if (marker == 0xDA && frame.isValid())
            found.blocksWalked += frame.scanBlocks(bytes + pos, segmentBytes);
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
