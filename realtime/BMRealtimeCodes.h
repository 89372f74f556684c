#pragma once
// Codes that the real-time layer reports of its own, beside the services'
// codes that it passes through unchanged. Negative, so they never collide
// with a service's code; callers treat every non-zero code as failure.
namespace bmcode {
constexpr int kOk = 0;
// A sign-in whose messaging login succeeded but for which no audio context
// could be made.
constexpr int kNoAudioContext = -1;
// No messaging client was wired in, or the IM manager is gone.
constexpr int kNoIMClient = -2;
} // namespace bmcode
