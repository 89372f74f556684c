/*
 * Finds the orientation entry in the first image directory of an EXIF APP1 block. TiffBytes reads
 * the block's numbers in the byte order its header names, and read() checks bounds with has()
 * before each directory read. Every cut, broken or unknown block, and any orientation outside 1 to
 * 8, yields kAsStored.
 */
#include "imageformat/ExifOrientation.h"

#include <cstring>

namespace imageformat {

namespace {

constexpr unsigned kOrientationTag = 0x0112;
constexpr unsigned kShortType = 3;

// Reads the TIFF block's numbers in its own byte order, never past its end.
class TiffBytes {
public:
    TiffBytes(const unsigned char* data, std::size_t size) : m_data(data), m_size(size)
    {
        // Only "MM" means big-endian; anything else reads little-endian, and read() rejects orders
        // other than "II" and "MM" itself.
        m_bigEndian = size >= 2 && data[0] == 'M' && data[1] == 'M';
    }
    // Written as a subtraction so that at + count cannot overflow for a huge offset taken from the
    // data.
    bool has(std::size_t at, std::size_t count) const { return at <= m_size && count <= m_size - at; }
    unsigned u16(std::size_t at) const
    {
        return m_bigEndian ? unsigned(m_data[at]) << 8 | m_data[at + 1] : unsigned(m_data[at + 1]) << 8 | m_data[at];
    }
    std::size_t u32(std::size_t at) const
    {
        return m_bigEndian ? std::size_t(u16(at)) << 16 | u16(at + 2) : std::size_t(u16(at + 2)) << 16 | u16(at);
    }

private:
    const unsigned char* m_data;
    std::size_t m_size;
    bool m_bigEndian = false;
};

} // namespace

int ExifOrientation::read(const unsigned char* data, std::size_t size)
{
    static const char kExif[] = "Exif\0\0";
    constexpr std::size_t kExifBytes = 6;
    // Six bytes of "Exif\0\0" plus the eight-byte TIFF header make 14, so the reads at offsets 2
    // and 4 need no has() check.
    if (!data || size < kExifBytes + 8 || std::memcmp(data, kExif, kExifBytes) != 0)
        return kAsStored;
    const unsigned char* tiffStart = data + kExifBytes;
    const TiffBytes tiff(tiffStart, size - kExifBytes);
    const bool known = (tiffStart[0] == 'I' && tiffStart[1] == 'I') || (tiffStart[0] == 'M' && tiffStart[1] == 'M');
    if (!known || tiff.u16(2) != 42)
        return kAsStored;
    const std::size_t directory = tiff.u32(4);
    if (!tiff.has(directory, 2))
        return kAsStored;
    const unsigned entries = tiff.u16(directory);
    for (unsigned i = 0; i < entries; ++i) {
        // Each entry is 12 bytes: tag, type, count and a four-byte value whose first two bytes
        // hold a short. For example, the third entry of a directory at offset 8 starts at 8 + 2 +
        // 2 * 12 = 34.
        const std::size_t entry = directory + 2 + std::size_t(i) * 12;
        if (!tiff.has(entry, 12))
            return kAsStored;
        if (tiff.u16(entry) != kOrientationTag)
            continue;
        const unsigned value = tiff.u16(entry + 8);
        // The first orientation entry decides. A wrong type or a value outside 1 to 8 gives
        // kAsStored without searching further.
        return tiff.u16(entry + 2) == kShortType && value >= 1 && value <= 8 ? int(value) : kAsStored;
    }
    return kAsStored;
}

} // namespace imageformat
