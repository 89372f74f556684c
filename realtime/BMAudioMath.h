#pragma once
// The level meter and the soft-clipping mixer of the relay, over signed
// 16-bit samples. Integer tables, no floating point in the mixer.
#include <QtGlobal>

namespace BMAudioMath {

// |10 × log10(Σx² / n)| over n samples (each square in 32-bit integer
// arithmetic, summed as a double); 0 for a silent chunk or n ≤ 0.
double level(const qint16* samples, int n);

// o[i] = soft-clipped a[i] + b[i]: below 32768 the sum is scaled by 7/8,
// each further band of 32768 is compressed eight times more, so the output
// stays within -32767...32767. Nothing is written when a pointer is null or
// n ≤ 0. `out` may be one of the inputs.
void mix(const qint16* a, const qint16* b, qint16* out, int n);

// True when every sample is 0 (or there are none).
bool isMute(const qint16* samples, int n);

} // namespace BMAudioMath
