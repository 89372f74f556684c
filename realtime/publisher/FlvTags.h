#pragma once
// Bodies of the RTMP messages that carry AAC audio the way FLV does:
// the "@setDataFrame" onMetaData script, the AAC sequence header and raw
// AAC frames. Plain data in, bytes out.
#include "realtime/publisher/LiveTypes.h"

#include <QByteArray>

#include <array>

namespace FlvTags {

// The FLV sampling-frequency index of AAC, or -1 when AAC has none.
int aacSamplingIndex(int sampleRate);
// The two-byte AudioSpecificConfig of AAC LC; empty for a rate AAC lacks
// or a channel count outside 1...7.
QByteArray audioSpecificConfig(int sampleRate, int channels);
// The first byte of every FLV audio tag body for AAC.
quint8 aacSoundFormatByte(int channels);

QByteArray metadataBody(const LiveAudioConfiguration& config);
QByteArray audioSequenceHeaderBody(const LiveAudioConfiguration& config);
// The two bytes before the raw AAC in the body of every audio frame.
std::array<char, 2> audioFrameHead(int channels);
QByteArray audioFrameBody(const QByteArray& rawAac, int channels);
QByteArray chunkSizeBody(quint32 chunkSize);

} // namespace FlvTags
