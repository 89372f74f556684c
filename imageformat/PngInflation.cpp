#include "imageformat/PngInflation.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace imageformat {

namespace {

quint32 bigEndian32(const uchar* bytes)
{
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3];
}

// Counts what a zlib stream inflates to, fed piece by piece, and stops
// once past a budget, or when told to (asked before each scratch buffer).
class InflatedCount {
public:
    InflatedCount(qint64 budget, const std::function<bool()>& shouldStop) : m_budget(budget), m_shouldStop(shouldStop)
    {
        m_ready = inflateInit(&m_stream) == Z_OK;
    }
    ~InflatedCount() { inflateEnd(&m_stream); }
    InflatedCount(const InflatedCount&) = delete;
    InflatedCount& operator=(const InflatedCount&) = delete;

    // False once the stream has inflated past the budget, or once told to
    // stop (stopped() says which). Each piece is
    // inflated until zlib wants more input (it has taken the whole piece
    // and left room in the scratch buffer: an empty piece, or one that
    // ends just as the buffer fills, is no end), the stream ends, or it is
    // broken (the decoder says what is wrong). An empty piece at the end
    // drains what zlib still holds.
    bool feed(const uchar* bytes, quint32 size)
    {
        if (!m_ready || m_done)
            return true;
        m_stream.next_in = const_cast<Bytef*>(bytes);
        m_stream.avail_in = size;
        for (;;) {
            if (m_shouldStop && m_shouldStop()) {
                m_stopped = true;
                return false;
            }
            m_stream.next_out = m_scratch;
            m_stream.avail_out = sizeof m_scratch;
            const int status = inflate(&m_stream, Z_NO_FLUSH);
            m_inflated += qint64(sizeof m_scratch - m_stream.avail_out);
            if (m_inflated > m_budget)
                return false;
            if (status != Z_OK && status != Z_BUF_ERROR) { // ended, or broken
                m_done = true;
                return true;
            }
            if (m_stream.avail_in == 0 && m_stream.avail_out != 0)
                return true; // wants more input
            if (status == Z_BUF_ERROR && m_stream.avail_out == sizeof m_scratch) { // no way on
                m_done = true;
                return true;
            }
        }
    }
    qint64 inflated() const { return m_inflated; }
    bool stopped() const { return m_stopped; }

private:
    z_stream m_stream{};
    bool m_ready = false;
    bool m_done = false;
    bool m_stopped = false;
    qint64 m_budget;
    const std::function<bool()>& m_shouldStop;
    qint64 m_inflated = 0;
    Bytef m_scratch[16 * 1024];
};

// Where the compressed part of a text or colour profile chunk starts;
// size when it has none.
quint32 compressedStart(const char* type, const uchar* data, quint32 size)
{
    const auto* keywordEnd = static_cast<const uchar*>(std::memchr(data, 0, size));
    if (!keywordEnd)
        return size;
    quint32 pos = quint32(keywordEnd - data) + 1;
    if (std::memcmp(type, "iTXt", 4) != 0)
        return pos + 1; // zTXt, iCCP: the method byte
    // iTXt: compressed or not, the method, a language and a translated keyword.
    if (pos + 2 > size || data[pos] == 0)
        return size;
    pos += 2;
    for (int text = 0; text < 2; ++text) {
        const auto* end = static_cast<const uchar*>(std::memchr(data + pos, 0, size - pos));
        if (!end)
            return size;
        pos = quint32(end - data) + 1;
    }
    return pos;
}

PngInflation::Verdict verdictOf(const InflatedCount& count)
{
    return count.stopped() ? PngInflation::Verdict::Stopped : PngInflation::Verdict::TooMuch;
}

bool isCompressedMetadata(const char* type)
{
    return std::memcmp(type, "zTXt", 4) == 0 || std::memcmp(type, "iTXt", 4) == 0 || std::memcmp(type, "iCCP", 4) == 0;
}

} // namespace

qint64 PngInflation::rowBytes(quint32 width, quint32 height, int bitDepth, int colourType, bool interlaced)
{
    int channels = 0;
    switch (colourType) {
    case 0: channels = 1; break; // grey
    case 2: channels = 3; break; // RGB
    case 3: channels = 1; break; // palette
    case 4: channels = 2; break; // grey and alpha
    case 6: channels = 4; break; // RGBA
    default: return -1;
    }
    if (bitDepth != 1 && bitDepth != 2 && bitDepth != 4 && bitDepth != 8 && bitDepth != 16)
        return -1;
    const qint64 bitsPerPixel = qint64(channels) * bitDepth;
    const auto rowsOf = [bitsPerPixel](qint64 w, qint64 h) {
        return w == 0 || h == 0 ? 0 : h * (1 + (w * bitsPerPixel + 7) / 8);
    };
    if (!interlaced)
        return rowsOf(width, height);
    // Adam7: where each pass starts and how far apart its pixels are.
    static constexpr int kStartX[7] = {0, 4, 0, 2, 0, 1, 0};
    static constexpr int kStartY[7] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr int kStepX[7] = {8, 8, 4, 4, 2, 2, 1};
    static constexpr int kStepY[7] = {8, 8, 8, 4, 4, 2, 2};
    qint64 total = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const qint64 w = width > quint32(kStartX[pass]) ? (width - kStartX[pass] + kStepX[pass] - 1) / kStepX[pass] : 0;
        const qint64 h =
            height > quint32(kStartY[pass]) ? (height - kStartY[pass] + kStepY[pass] - 1) / kStepY[pass] : 0;
        total += rowsOf(w, h);
    }
    return total;
}

bool PngInflation::metadataIsBounded(const QByteArray& png)
{
    return check(png, Part::Metadata, {}) == Verdict::Bounded;
}

bool PngInflation::profileIsBounded(const QByteArray& png)
{
    return check(png, Part::Profile, {}) == Verdict::Bounded;
}

PngInflation::Verdict PngInflation::checkRows(const QByteArray& png, const std::function<bool()>& shouldStop)
{
    return check(png, Part::Rows, shouldStop);
}

PngInflation::Verdict PngInflation::check(const QByteArray& png, Part part, const std::function<bool()>& shouldStop)
{
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    const auto* bytes = reinterpret_cast<const uchar*>(png.constData());
    const quint64 size = quint64(png.size());
    if (size < 8 || std::memcmp(bytes, kSignature, 8) != 0)
        return Verdict::Bounded;
    std::optional<InflatedCount> rows;
    // libpng inflates one run of IDAT chunks; later ones are refused or skipped.
    bool rowsStarted = false;
    bool rowsEnded = false;
    qint64 metadataLeft = kMaxMetadataBytes;
    for (quint64 pos = 8; pos + 8 <= size;) {
        const quint32 length = quint32(std::min<quint64>(bigEndian32(bytes + pos), size - pos - 8));
        const char* type = reinterpret_cast<const char*>(bytes + pos + 4);
        const uchar* data = bytes + pos + 8;
        const bool isRows = std::memcmp(type, "IDAT", 4) == 0;
        if (part == Part::Rows && std::memcmp(type, "IHDR", 4) == 0 && length >= 13 && !rows) {
            const qint64 expected = rowBytes(bigEndian32(data), bigEndian32(data + 4), data[8], data[9], data[12] == 1);
            if (expected < 0)
                return Verdict::Bounded;
            rows.emplace(expected, shouldStop);
        } else if (isRows && rows && !rowsEnded) {
            rowsStarted = true;
            if (!rows->feed(data, length))
                return verdictOf(*rows);
        } else if (rowsStarted && !isRows) {
            rowsEnded = true;
        }
        if (part == Part::Metadata && isCompressedMetadata(type)) {
            const quint32 start = compressedStart(type, data, length);
            InflatedCount metadata(metadataLeft, shouldStop);
            if (start < length && !metadata.feed(data + start, length - start))
                return verdictOf(metadata);
            metadataLeft -= metadata.inflated();
        }
        if (part == Part::Profile && std::memcmp(type, "iCCP", 4) == 0) {
            const quint32 start = compressedStart(type, data, length);
            InflatedCount profile(PictureLimits::kMaxColourProfileBytes, shouldStop);
            if (start < length && !profile.feed(data + start, length - start))
                return verdictOf(profile);
        }
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
        pos += 12 + quint64(length);
    }
    return !rows || rows->feed(nullptr, 0) ? Verdict::Bounded : verdictOf(*rows);
}

} // namespace imageformat
