/*
 * Builds the bodies of the RTMP messages that carry AAC audio in FLV form, each from plain
 * configuration values: the onMetaData script written with librtmp's AMF helpers, the AAC sequence
 * header, the two bytes before each raw frame, and the chunk-size control message. The sequence
 * header wraps the AudioSpecificConfig, which rests on the sampling-index table, and is empty
 * whenever that config is empty. The sequence header and every raw frame start with the same
 * sound-format byte and differ only in the second byte.
 */
#include "realtime/publisher/FlvTags.h"

#include <librtmp/amf.h>

#include <array>
#include <cstring>

namespace {

constexpr quint8 kSoundFormatAac = 10;
// The second body byte is the AAC packet type: 0 for the sequence header, 1 for a raw frame.
constexpr quint8 kAacSequenceHeader = 0x00;
constexpr quint8 kAacRaw = 0x01;
constexpr int kObjectTypeAacLc = 2;
constexpr double kCodecIdAac = 10;

// The AVC("...") macro of librtmp is C only.
AVal aval(const char* text)
{
    AVal value;
    value.av_val = const_cast<char*>(text);
    value.av_len = int(std::strlen(text));
    return value;
}

} // namespace

namespace FlvTags {

int aacSamplingIndex(int sampleRate)
{
    // The index is the position in this table, so 48000 gives 3 and 44100 gives 4; any other rate,
    // such as 44000, gives -1.
    static constexpr std::array<int, 13> kRates = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                   22050, 16000, 12000, 11025, 8000,  7350};
    for (std::size_t i = 0; i < kRates.size(); ++i)
        if (kRates[i] == sampleRate)
            return int(i);
    return -1;
}

QByteArray audioSpecificConfig(int sampleRate, int channels)
{
    const int index = aacSamplingIndex(sampleRate);
    if (index < 0 || channels < 1 || channels > 7)
        return {};
    // Five bits of object type, four of sampling index, four of channel count, then three zero
    // bits; 48 kHz stereo gives 0x1000 | 0x180 | 0x10 = 0x1190, which is sent high byte first as
    // 0x11 0x90.
    const quint16 config = quint16((kObjectTypeAacLc << 11) | (index << 7) | (channels << 3));
    QByteArray bytes;
    bytes.append(char(config >> 8));
    bytes.append(char(config & 0xFF));
    return bytes;
}

quint8 aacSoundFormatByte(int channels)
{
    // AAC always declares 44 kHz and 16-bit; the stereo bit follows the
    // channel count (the sequence header carries the real values).
    constexpr quint8 kRate44k = 3;
    constexpr quint8 kSize16 = 1;
    // Stereo gives 0xA0 | 0x0C | 0x02 | 1 = 0xAF, and mono gives 0xAE.
    return quint8((kSoundFormatAac << 4) | (kRate44k << 2) | (kSize16 << 1) | (channels > 1 ? 1 : 0));
}

QByteArray metadataBody(const LiveAudioConfiguration& config)
{
    std::array<char, 512> buffer{};
    char* const end = buffer.data() + buffer.size();
    char* p = buffer.data();
    AVal setDataFrame = aval("@setDataFrame");
    AVal onMetaData = aval("onMetaData");
    p = AMF_EncodeString(p, end, &setDataFrame);
    p = AMF_EncodeString(p, end, &onMetaData);
    const std::array<std::pair<const char*, double>, 6> numbers = {{
        {"duration", 0.0},
        {"fileSize", 0.0},
        {"audiodatarate", config.audioBitrate / 1000.0},
        {"audiosamplerate", double(config.audioSampleRate)},
        {"audiosamplesize", 16.0},
        {"audiocodecid", kCodecIdAac},
    }};
    *p++ = char(AMF_ECMA_ARRAY);
    // The declared count is seven: the six numbers plus the stereo flag.
    p = AMF_EncodeInt32(p, end, int(numbers.size()) + 1);
    for (const auto& [name, value] : numbers) {
        AVal key = aval(name);
        p = AMF_EncodeNamedNumber(p, end, &key, value);
    }
    AVal stereo = aval("stereo");
    p = AMF_EncodeNamedBoolean(p, end, &stereo, config.numberOfChannels > 1);
    // The three bytes 00 00 09 close the ECMA array.
    p = AMF_EncodeInt24(p, end, AMF_OBJECT_END);
    return QByteArray(buffer.data(), int(p - buffer.data()));
}

QByteArray audioSequenceHeaderBody(const LiveAudioConfiguration& config)
{
    const QByteArray asc = audioSpecificConfig(config.audioSampleRate, config.numberOfChannels);
    if (asc.isEmpty())
        return {};
    QByteArray body;
    body.append(char(aacSoundFormatByte(config.numberOfChannels)));
    body.append(char(kAacSequenceHeader));
    body.append(asc);
    return body;
}

std::array<char, 2> audioFrameHead(int channels)
{
    return {char(aacSoundFormatByte(channels)), char(kAacRaw)};
}

QByteArray audioFrameBody(const QByteArray& rawAac, int channels)
{
    const std::array<char, 2> head = audioFrameHead(channels);
    QByteArray body;
    body.reserve(rawAac.size() + qsizetype(head.size()));
    body.append(head.data(), qsizetype(head.size()));
    body.append(rawAac);
    return body;
}

QByteArray chunkSizeBody(quint32 chunkSize)
{
    QByteArray body(4, '\0');
    body[0] = char((chunkSize >> 24) & 0x7F); // the top bit must be 0
    body[1] = char((chunkSize >> 16) & 0xFF);
    body[2] = char((chunkSize >> 8) & 0xFF);
    body[3] = char(chunkSize & 0xFF);
    return body;
}

} // namespace FlvTags
