#pragma once
// An audio encoder of the publishing session: PCM buffers in, encoded
// frames out to its delegate, on the caller's thread, in order.
#include "realtime/publisher/LiveTypes.h"

struct LiveAudioBuffer {
    int numberOfChannels = 0;
    int dataByteSize = 0;
    const void* data = nullptr;
};

class LiveAudioEncodingDelegate {
public:
    virtual ~LiveAudioEncodingDelegate() = default;
    virtual void audioEncoderOutput(const LiveAudioFrame& frame) = 0;
};

class LiveAudioEncoding {
public:
    virtual ~LiveAudioEncoding() = default;
    virtual void setDelegate(LiveAudioEncodingDelegate* delegate) = 0;
    // One buffer of 16-bit interleaved PCM stamped with its time in ms.
    virtual void encodeAudioData(const LiveAudioBuffer& buffer, quint64 timestamp) = 0;
};
