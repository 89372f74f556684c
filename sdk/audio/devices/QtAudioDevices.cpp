/*
 * Binds the machine's default sound input and output through Qt Multimedia in the one frame
 * format, and turns text specs into device factories. The input drains whatever the source has
 * buffered into a pending queue and hands it out one kFrameBytes frame at a time, falling back to
 * silence. The output writes a frame only when the sink has room for all of it. devicesFromSpec
 * maps the two texts to maker functions and wraps them in a VirtualDeviceFactory.
 */
#include "sdk/audio/devices/QtAudioDevices.h"

#include "sdk/audio/devices/VirtualDevices.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QLoggingCategory>
#include <QMediaDevices>

namespace sdk::audio::devices {

Q_LOGGING_CATEGORY(lcQtAudio, "sdk.audio.qt")

namespace {

// About 200 ms of input may wait before old audio is dropped.
constexpr qsizetype kMaxPendingInput = 10 * kFrameBytes;

QAudioFormat frameFormat()
{
    QAudioFormat format;
    format.setSampleRate(kFrameSampleRate);
    format.setChannelCount(kFrameChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

} // namespace

QtAudioInput::QtAudioInput() = default;

QtAudioInput::~QtAudioInput()
{
    stop();
}

bool QtAudioInput::start()
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull() || !device.isFormatSupported(frameFormat())) {
        qCWarning(lcQtAudio) << "no audio input for 48 kHz stereo 16 bit";
        return false;
    }
    m_source = std::make_unique<QAudioSource>(device, frameFormat());
    // Four frames of device buffer. start() with no device argument runs in pull mode and returns
    // the QIODevice that readFrame() drains.
    m_source->setBufferSize(4 * kFrameBytes);
    m_io = m_source->start();
    if (!m_io) {
        qCWarning(lcQtAudio) << "audio input did not start:" << m_source->error();
        m_source.reset();
        return false;
    }
    return true;
}

void QtAudioInput::stop()
{
    if (m_source)
        m_source->stop();
    m_source.reset();
    m_io = nullptr;
    m_pending.clear();
}

QByteArray QtAudioInput::readFrame()
{
    if (m_io)
        m_pending.append(m_io->readAll());
    // Only the newest kMaxPendingInput bytes (10 × 3840 = 38400) are kept. With 45000 pending, the
    // oldest 6600 are dropped.
    if (m_pending.size() > kMaxPendingInput)
        m_pending.remove(0, m_pending.size() - kMaxPendingInput);
    // When less than a whole frame is waiting, silence comes back at once so the caller's clock
    // never waits on the device. The partial bytes stay queued for the next call.
    if (m_pending.size() < kFrameBytes)
        return silentFrame();
    QByteArray frame = m_pending.left(kFrameBytes);
    m_pending.remove(0, kFrameBytes);
    return frame;
}

QtAudioOutput::QtAudioOutput() = default;

QtAudioOutput::~QtAudioOutput()
{
    stop();
}

bool QtAudioOutput::start()
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(frameFormat())) {
        qCWarning(lcQtAudio) << "no audio output for 48 kHz stereo 16 bit";
        return false;
    }
    m_sink = std::make_unique<QAudioSink>(device, frameFormat());
    m_sink->setBufferSize(6 * kFrameBytes);
    m_io = m_sink->start();
    if (!m_io) {
        qCWarning(lcQtAudio) << "audio output did not start:" << m_sink->error();
        m_sink.reset();
        return false;
    }
    return true;
}

void QtAudioOutput::stop()
{
    if (m_sink)
        m_sink->stop();
    m_sink.reset();
    m_io = nullptr;
}

void QtAudioOutput::writeFrame(const QByteArray& frame)
{
    // m_sink is set whenever m_io is. A frame that does not fit in the sink's free space is
    // dropped whole rather than written in part.
    if (m_io && m_sink->bytesFree() >= frame.size())
        m_io->write(frame);
}

std::unique_ptr<AudioInput> QtAudioDeviceFactory::createInput()
{
    return std::make_unique<QtAudioInput>();
}

std::unique_ptr<AudioOutput> QtAudioDeviceFactory::createOutput()
{
    return std::make_unique<QtAudioOutput>();
}

std::shared_ptr<AudioDeviceFactory> devicesFromSpec(const QString& input, const QString& output, QString* error)
{
    VirtualDeviceFactory::MakeInput makeInput;
    const QString in = input.isEmpty() ? QStringLiteral("pulse") : input;
    if (in == QLatin1String("pulse")) {
        makeInput = [] { return std::make_unique<QtAudioInput>(); };
    } else if (in == QLatin1String("silence")) {
        makeInput = [] { return std::make_unique<SilenceInput>(); };
    } else if (in == QLatin1String("tone") || in.startsWith(QLatin1String("tone:"))) {
        bool ok = true;
        // "tone" and "tone:" both give 440 Hz, and "tone:1000" parses "1000". The value must be
        // positive and below half the sample rate (24000 Hz). "tone:abc" fails the parse and is
        // refused.
        const double hz = in.size() > 5 ? in.mid(5).toDouble(&ok) : 440.0;
        if (!ok || hz <= 0 || hz >= kFrameSampleRate / 2) {
            *error = QStringLiteral("bad tone frequency in \"%1\"").arg(in);
            return nullptr;
        }
        makeInput = [hz] { return std::make_unique<ToneInput>(hz); };
    } else if (in.startsWith(QLatin1String("wav:")) && in.size() > 4) {
        const QString path = in.mid(4);
        makeInput = [path] { return std::make_unique<WavFileInput>(path); };
    } else {
        *error = QStringLiteral("unknown audio input \"%1\"").arg(in);
        return nullptr;
    }

    VirtualDeviceFactory::MakeOutput makeOutput;
    const QString out = output.isEmpty() ? QStringLiteral("pulse") : output;
    if (out == QLatin1String("pulse")) {
        makeOutput = [] { return std::make_unique<QtAudioOutput>(); };
    } else if (out == QLatin1String("none")) {
        makeOutput = [] { return std::make_unique<NullOutput>(); };
    } else if (out.startsWith(QLatin1String("wav:")) && out.size() > 4) {
        const QString path = out.mid(4);
        makeOutput = [path] { return std::make_unique<WavFileOutput>(path); };
    } else {
        *error = QStringLiteral("unknown audio output \"%1\"").arg(out);
        return nullptr;
    }
    // Even the PulseAudio choice goes through the virtual factory. Each createInput or
    // createOutput call runs its lambda and returns a fresh device.
    return std::make_shared<VirtualDeviceFactory>(std::move(makeInput), std::move(makeOutput));
}

std::shared_ptr<AudioDeviceFactory> devicesFromEnvironment(QString* error)
{
    return devicesFromSpec(QString::fromLocal8Bit(qgetenv("BL_AUDIO_IN")),
                           QString::fromLocal8Bit(qgetenv("BL_AUDIO_OUT")), error);
}

} // namespace sdk::audio::devices
