#include "realtime/BMAudioMath.h"

#include <cmath>
#include <cstdlib>

namespace BMAudioMath {

double level(const qint16* samples, int n)
{
    if (!samples || n <= 0)
        return 0;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const qint32 x = samples[i];
        sum += double(x * x);
    }
    const double value = 10.0 * std::log10(sum / n);
    if (std::isinf(value))
        return 0;
    return std::fabs(value);
}

void mix(const qint16* a, const qint16* b, qint16* out, int n)
{
    static constexpr int kShift[5] = {3, 6, 9, 12, 15};
    static constexpr qint32 kBase[5] = {0, 28672, 32256, 32704, 32760};
    if (!a || !b || !out || n <= 0)
        return;
    for (int i = 0; i < n; ++i) {
        const qint32 sum = qint32(a[i]) + qint32(b[i]);
        const qint32 magnitude = std::abs(sum);
        const qint32 band = magnitude >> 15;
        qint32 value;
        if (band > 4)
            value = 32767;
        else
            value = (((magnitude & 0x7FFF) * 7) >> kShift[band]) + kBase[band];
        out[i] = qint16(sum < 0 ? -value : value);
    }
}

bool isMute(const qint16* samples, int n)
{
    for (int i = 0; samples && i < n; ++i)
        if (samples[i] != 0)
            return false;
    return true;
}

} // namespace BMAudioMath
