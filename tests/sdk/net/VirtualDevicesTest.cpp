// Virtual audio devices and the device choice by text.
#include "NetTestSupport.h"

#include "sdk/audio/devices/QtAudioDevices.h"
#include "sdk/audio/devices/VirtualDevices.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sdk::audio;
using namespace sdk::audio::devices;

TEST(VirtualDevices, AToneIsAFullFrameOfTheSameSineOnBothChannels)
{
    // As the test's own comments read, the arguments are a frequency of 1000 Hz and an amplitude
    // of 0.5 of full scale.
    ToneInput tone(1000.0, 0.5);
    ASSERT_TRUE(tone.start());
    const QByteArray frame = tone.readFrame();
    ASSERT_EQ(frame.size(), kFrameBytes);
    // Frames are interleaved 16-bit stereo, so kFrameBytes / 4 is the number of left/right pairs.
    // Each left sample must equal its right.
    const auto* samples = reinterpret_cast<const qint16*>(frame.constData());
    for (int i = 0; i < kFrameBytes / 4; ++i)
        ASSERT_EQ(samples[2 * i], samples[2 * i + 1]);
    // 0.5 of full scale: an RMS of about 0.5 * 32767 / sqrt(2).
    EXPECT_NEAR(nettest::rms(frame), 11585, 200);
    // The phase runs on across frames: 1 kHz repeats every 48 samples, 20 times a frame.
    EXPECT_EQ(tone.readFrame(), frame);
}

TEST(VirtualDevices, SilenceIsAFullFrameOfZeros)
{
    SilenceInput silence;
    EXPECT_EQ(silence.readFrame(), QByteArray(kFrameBytes, '\0'));
}

TEST(VirtualDevices, AWavFileWrittenIsReadBackFrameForFrame)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("tone.wav");
    ToneInput tone(440.0, 0.25);
    QList<QByteArray> written;
    {
        // The writer is scoped in this block, so it is destroyed before the reader opens the same
        // path.
        WavFileOutput out(path);
        ASSERT_TRUE(out.start());
        for (int i = 0; i < 3; ++i) {
            written.append(tone.readFrame());
            out.writeFrame(written.last());
        }
        // framesWritten counts writeFrame calls: three writes give 3.
        EXPECT_EQ(out.framesWritten(), 3);
    }
    WavFileInput in(path, /*loop=*/false);
    ASSERT_TRUE(in.start());
    // The reader returns the three frames byte for byte, in the order they were written.
    for (const QByteArray& frame : written)
        EXPECT_EQ(in.readFrame(), frame);
    EXPECT_EQ(in.readFrame(), silentFrame()) << "a file that does not loop goes silent at its end";
}

TEST(VirtualDevices, AWavFileInputLoops)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("one.wav");
    ToneInput tone(440.0, 0.25);
    const QByteArray frame = tone.readFrame();
    {
        WavFileOutput out(path);
        ASSERT_TRUE(out.start());
        out.writeFrame(frame);
    }
    // A file of exactly one frame with looping on returns that frame on every read, so the second
    // read has wrapped back to the start.
    WavFileInput in(path, /*loop=*/true);
    ASSERT_TRUE(in.start());
    EXPECT_EQ(in.readFrame(), frame);
    EXPECT_EQ(in.readFrame(), frame);
}

TEST(VirtualDevices, FilesThatAreNotSixteenBitAt48kHzDoNotStart)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("bad.wav");
    {
        WavFileOutput out(path);
        ASSERT_TRUE(out.start());
        // Non-zero bytes give the file one frame of data, so the good file differs from each
        // patched copy only in its header.
        out.writeFrame(QByteArray(kFrameBytes, '\1'));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // bytes holds the valid file. Each case copies it and overwrites the named field at its byte
    // offset, so every broken file is wrong in exactly one way.
    QByteArray bytes = file.readAll();
    struct Case {
        const char* name;
        int offset;
        QByteArray patch;
    };
    const Case cases[] = {
        {"44.1 kHz", 24, QByteArray::fromHex("44ac0000")},
        {"8 bit", 34, QByteArray::fromHex("0800")},
        {"float", 20, QByteArray::fromHex("0300")},
        {"not RIFF", 0, "RIFX"},
        {"data past the end", 40, QByteArray::fromHex("ffffff7f")},
    };
    for (const Case& c : cases) {
        QByteArray patched = bytes;
        patched.replace(c.offset, c.patch.size(), c.patch);
        const QString broken = folder.filePath(QString::fromLatin1(c.name) + ".wav");
        QFile out(broken);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(patched);
        out.close();
        WavFileInput in(broken);
        // Each patched file must make start() return false.
        EXPECT_FALSE(in.start()) << c.name;
    }
    WavFileInput missing(folder.filePath("missing.wav"));
    // A path that does not exist fails start() as well.
    EXPECT_FALSE(missing.start());
}

TEST(VirtualDevices, AreChosenByText)
{
    QTemporaryDir folder;
    struct Case {
        QString input;
        QString output;
        bool valid;
    };
    // A bare tone and wav: followed by a path are accepted, and none is accepted as an output. A
    // zero or non-numeric frequency, an unknown name on either side, and wav: with an empty path
    // are all rejected.
    const Case cases[] = {
        {"tone:880", "none", true},
        {"tone", "wav:" + folder.filePath("out.wav"), true},
        {"silence", "none", true},
        {"wav:/some/file.wav", "none", true},
        {"tone:0", "none", false},
        {"tone:abc", "none", false},
        {"microphone", "none", false},
        {"silence", "speaker", false},
        {"wav:", "none", false},
    };
    for (const Case& c : cases) {
        QString error;
        const auto factory = devicesFromSpec(c.input, c.output, &error);
        EXPECT_EQ(factory != nullptr, c.valid) << qPrintable(c.input) << " " << qPrintable(c.output);
        // The error text is filled exactly when no factory is returned.
        EXPECT_EQ(error.isEmpty(), c.valid);
    }
    QString error;
    const auto tone = devicesFromSpec("tone:880", "none", &error);
    ASSERT_TRUE(tone);
    auto input = tone->createInput();
    ASSERT_TRUE(input && input->start());
    // An RMS above 1000 shows that the tone:880 spec yields a sounding input rather than silence.
    EXPECT_GT(nettest::rms(input->readFrame()), 1000);
}
