#include "realtime/BMAudioMath.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Both functions run once per 4096-byte chunk on the relay's worker, so they
// are written for throughput: an exact integer sum of squares (a double sum
// of these integers is exact too, so the level is unchanged) and a mixer
// without table look-ups or branches. Where SSE2 exists, eight samples go
// through at a time; the scalar loops finish the tail and serve elsewhere.

namespace BMAudioMath {

namespace {

#if defined(__SSE2__)
// Σx² over the first n - n % 8 samples. pmaddwd yields x0² + x1², at most
// 2^31: read as unsigned it is exact, so each lane widens with zeros.
quint64 sumOfSquaresSse2(const qint16* samples, int n)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero;
    for (int i = 0; i + 8 <= n; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
        const __m128i pairs = _mm_madd_epi16(x, x);
        sums = _mm_add_epi64(sums, _mm_unpacklo_epi32(pairs, zero));
        sums = _mm_add_epi64(sums, _mm_unpackhi_epi32(pairs, zero));
    }
    alignas(16) quint64 lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums);
    return lanes[0] + lanes[1];
}
#endif

// The soft clip of |a + b| (0...65536): 7/8 of it below 32768, and above,
// 28672 plus 7/64 of the excess. The second band reaches 32256 at 65536
// (-32768 + -32768), which is what the banded table gave.
inline qint32 softClipMagnitude(qint32 magnitude)
{
    const qint32 low = (magnitude * 7) >> 3;
    const qint32 high = (((magnitude - 32768) * 7) >> 6) + 28672;
    return magnitude < 32768 ? low : high;
}

inline qint16 mixSample(qint16 a, qint16 b)
{
    const qint32 sum = qint32(a) + qint32(b);
    const qint32 sign = sum >> 31;
    const qint32 value = softClipMagnitude((sum ^ sign) - sign);
    return qint16((value ^ sign) - sign);
}

#if defined(__SSE2__)
// Four sums in 32-bit lanes, soft clipped with their sign kept.
inline __m128i softClipSse2(__m128i sum)
{
    const __m128i sign = _mm_srai_epi32(sum, 31);
    const __m128i magnitude = _mm_sub_epi32(_mm_xor_si128(sum, sign), sign);
    const __m128i times7 = _mm_sub_epi32(_mm_slli_epi32(magnitude, 3), magnitude);
    const __m128i low = _mm_srai_epi32(times7, 3);
    const __m128i excess7 = _mm_sub_epi32(times7, _mm_set1_epi32(32768 * 7));
    const __m128i high = _mm_add_epi32(_mm_srai_epi32(excess7, 6), _mm_set1_epi32(28672));
    const __m128i isHigh = _mm_cmpgt_epi32(magnitude, _mm_set1_epi32(32767));
    const __m128i value = _mm_or_si128(_mm_and_si128(isHigh, high), _mm_andnot_si128(isHigh, low));
    return _mm_sub_epi32(_mm_xor_si128(value, sign), sign);
}

// Sign-extends the low or high four samples to 32 bits.
inline __m128i widenLow(__m128i x) { return _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16); }
inline __m128i widenHigh(__m128i x) { return _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16); }

// Mixes the first n - n % 8 samples; each block is read before it is written.
void mixSse2(const qint16* a, const qint16* b, qint16* out, int n)
{
    for (int i = 0; i + 8 <= n; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i low = softClipSse2(_mm_add_epi32(widenLow(x), widenLow(y)));
        const __m128i high = softClipSse2(_mm_add_epi32(widenHigh(x), widenHigh(y)));
        // Every value is within ±32767, so the saturating pack is exact.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(low, high));
    }
}
#endif

} // namespace

double level(const qint16* samples, int n)
{
    if (!samples || n <= 0)
        return 0;
    int i = 0;
    quint64 sum = 0;
#if defined(__SSE2__)
    sum = sumOfSquaresSse2(samples, n);
    i = n - n % 8;
#endif
    for (; i < n; ++i)
        sum += quint64(qint32(samples[i]) * qint32(samples[i]));
    const double value = 10.0 * std::log10(double(sum) / n);
    if (std::isinf(value))
        return 0;
    return std::fabs(value);
}

void mix(const qint16* a, const qint16* b, qint16* out, int n)
{
    if (!a || !b || !out || n <= 0)
        return;
    int i = 0;
#if defined(__SSE2__)
    mixSse2(a, b, out, n);
    i = n - n % 8;
#endif
    for (; i < n; ++i)
        out[i] = mixSample(a[i], b[i]);
}

bool isMute(const qint16* samples, int n)
{
    for (int i = 0; samples && i < n; ++i)
        if (samples[i] != 0)
            return false;
    return true;
}

} // namespace BMAudioMath
