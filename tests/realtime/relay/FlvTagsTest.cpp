/*
 * Checks the FLV tag bodies built by FlvTags and the address rules of PushAddress. The AAC-LC
 * AudioSpecificConfig is 5 bits of object type (2), 4 bits of sample-rate index and 4 bits of
 * channel count. The audio tag bodies prefix a sound-format byte and a packet-type byte. The
 * onMetaData body is decoded with librtmp's AMF decoder and its audio fields are read back.
 * Address tests cover which push addresses are accepted and how stream names are hidden in logs.
 */
#include "realtime/publisher/FlvTags.h"
#include "realtime/publisher/PushAddress.h"

#include <librtmp/amf.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

AVal aval(const char* text)
{
    // AVal takes a non-const char pointer, so the literal is cast. The text is referenced, not
    // copied, and must outlive the AVal.
    return AVal{const_cast<char*>(text), int(std::strlen(text))};
}
} // namespace

TEST(FlvTagsTest, AudioSpecificConfigOfAacLc)
{
    struct Case {
        int rate, channels;
        QByteArray config;
    };
    // For 48000 Hz stereo, the rate index is 3 and the channel count 2: 00010 0011 0010 000 is
    // 0x11 0x90. A rate outside the standard table, or zero channels, gives an empty config.
    const Case cases[] = {
        {48000, 2, bytes({0x11, 0x90})}, {44100, 2, bytes({0x12, 0x10})}, {32000, 1, bytes({0x12, 0x88})},
        {8000, 1, bytes({0x15, 0x88})},  {12345, 2, {}},                  {48000, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FlvTags::audioSpecificConfig(c.rate, c.channels), c.config) << c.rate << "/" << c.channels;
}

TEST(FlvTagsTest, AudioTagBodies)
{
    LiveAudioConfiguration config;
    // 0xAF packs AAC (10) in the high nibble, then the rate code 3, 16-bit samples and stereo. The
    // 0x00 that follows marks a sequence header carrying the config.
    EXPECT_EQ(FlvTags::audioSequenceHeaderBody(config), bytes({0xAF, 0x00, 0x11, 0x90}));
    // 0x01 marks a raw AAC frame, whose bytes follow unchanged.
    EXPECT_EQ(FlvTags::audioFrameBody(bytes({1, 2, 3}), 2), bytes({0xAF, 0x01, 1, 2, 3}));
    // Mono clears the lowest bit, giving 0xAE.
    EXPECT_EQ(FlvTags::aacSoundFormatByte(1), 0xAE);
    // The chunk size is written as a 32-bit big-endian value: 4096 is 0x00001000.
    EXPECT_EQ(FlvTags::chunkSizeBody(4096), bytes({0, 0, 0x10, 0}));
    config.audioSampleRate = 12345;
    EXPECT_TRUE(FlvTags::audioSequenceHeaderBody(config).isEmpty());
}

TEST(FlvTagsTest, MetadataIsAnOnMetaDataScriptWithTheAudioSettings)
{
    const QByteArray body = FlvTags::metadataBody(LiveAudioConfiguration{});
    AMFObject object;
    // AMF_Decode returns the number of bytes consumed, so a positive result means the body
    // decoded. FALSE says the top level holds values without property names.
    ASSERT_GT(AMF_Decode(&object, body.constData(), int(body.size()), FALSE), 0);
    // The body holds three values: the "@setDataFrame" string, the "onMetaData" string, and an
    // ECMA array of settings.
    ASSERT_EQ(object.o_num, 3);
    AVal text;
    AMFProp_GetString(AMF_GetProp(&object, nullptr, 0), &text);
    EXPECT_EQ(QByteArray(text.av_val, text.av_len), "@setDataFrame");
    AMFProp_GetString(AMF_GetProp(&object, nullptr, 1), &text);
    EXPECT_EQ(QByteArray(text.av_val, text.av_len), "onMetaData");
    AMFObjectProperty* array = AMF_GetProp(&object, nullptr, 2);
    ASSERT_EQ(AMFProp_GetType(array), AMF_ECMA_ARRAY);
    AMFObject meta = array->p_vu.p_object; // librtmp's getter reads plain objects only
    const AVal rate = aval("audiosamplerate"), codec = aval("audiocodecid"), stereo = aval("stereo"),
               dataRate = aval("audiodatarate");
    EXPECT_EQ(AMFProp_GetNumber(AMF_GetProp(&meta, &rate, -1)), 48000);
    // In FLV, codec id 10 means AAC.
    EXPECT_EQ(AMFProp_GetNumber(AMF_GetProp(&meta, &codec, -1)), 10);
    EXPECT_EQ(AMFProp_GetNumber(AMF_GetProp(&meta, &dataRate, -1)), 32);
    EXPECT_TRUE(AMFProp_GetBoolean(AMF_GetProp(&meta, &stereo, -1)));
    // AMF_Reset frees the properties that the decoder allocated.
    AMF_Reset(&object);
}

TEST(PushAddressTest, OnlyRtmpAddressesWithAHostArePublishedTo)
{
    struct Case {
        const char* address;
        bool acceptable;
    };
    const Case cases[] = {
        {"rtmp://127.0.0.1:1935/live/abc", true}, {"RTMPS://push.example/live/abc", true},
        {"rtmp://host/app", true},                {"http://host/live/abc", false},
        {"file:///etc/passwd", false},            {"rtmp:///live/abc", false},
        {"", false},                              {"live/abc", false},
        // The stand-in service's address: the room's stream key as an argument.
        {"rtmp://127.0.0.1:1935/live/12?key=0123456789abcdef0123456789abcdef", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PushAddress::isAcceptable(QString::fromLatin1(c.address)), c.acceptable) << c.address;
}

TEST(PushAddressTest, LogsLeaveOutTheStreamName)
{
    // Scheme, host, port and application stay in the logged address. The stream name becomes an
    // ellipsis, and a query string after it is removed along with it.
    EXPECT_EQ(PushAddress::redacted("rtmp://127.0.0.1:1935/live/secret-key"), "rtmp://127.0.0.1:1935/live/…");
    EXPECT_FALSE(PushAddress::redacted("rtmp://h/live/secret-key?token=x").contains("secret"));
}
