/*
 * Implements the virtual devices and the shared silent frame. ToneInput synthesises a sine from a
 * running phase. WavFileInput loads a whole file once through readWavFile at start(), then slices
 * it into frames and widens mono to stereo. WavFileOutput appends frames behind a 44-byte header
 * that it rewrites after each one. VirtualDeviceFactory just calls whichever maker function it was
 * given.
 */
#include "sdk/audio/devices/VirtualDevices.h"

#include <QtEndian>
#include <QLoggingCategory>

#include <cmath>
#include <numbers>

namespace sdk::audio::devices {

Q_LOGGING_CATEGORY(lcVirtualAudio, "sdk.audio.devices")

namespace {
constexpr qsizetype kMaxWavBytes = 256LL * 1024 * 1024;
constexpr int kWavHeaderBytes = 44;
} // namespace

const QByteArray& silentFrame()
{
    static const QByteArray silence(kFrameBytes, '\0');
    return silence;
}

// The step is the phase advance per sample in radians, 2π·f/48000; for 440 Hz that is about
// 0.0576. Amplitude is clamped to [0, 1].
ToneInput::ToneInput(double frequencyHz, double amplitude)
    : m_step(2 * std::numbers::pi * frequencyHz / kFrameSampleRate), m_amplitude(std::clamp(amplitude, 0.0, 1.0))
{
}

QByteArray ToneInput::readFrame()
{
    QByteArray frame(kFrameBytes, Qt::Uninitialized);
    auto* samples = reinterpret_cast<qint16*>(frame.data());
    // 960 sample pairs per frame: 3840 bytes over 2 channels of 2 bytes.
    const int frames = kFrameBytes / (kFrameChannels * 2);
    for (int i = 0; i < frames; ++i) {
        const auto value = qint16(std::lround(std::sin(m_phase) * m_amplitude * 32767.0));
        samples[2 * i] = value;
        samples[2 * i + 1] = value;
        m_phase += m_step;
        if (m_phase > 2 * std::numbers::pi)
            m_phase -= 2 * std::numbers::pi;
    }
    return frame;
}

bool readWavFile(const QString& path, QByteArray* samples, int* channels)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxWavBytes)
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return false;
    bool formatOk = false;
    qsizetype at = 12;
    // Walks the RIFF chunks that follow the 12-byte RIFF/WAVE header. Each chunk has a 4-byte id
    // and a little-endian 4-byte size. A chunk claiming more bytes than remain fails the whole
    // read.
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const qsizetype body = at + 8;
        if (qsizetype(size) > bytes.size() - body)
            return false;
        if (id == "fmt " && size >= 16) {
            const quint16 format = qFromLittleEndian<quint16>(bytes.constData() + body);
            const quint16 count = qFromLittleEndian<quint16>(bytes.constData() + body + 2);
            const quint32 rate = qFromLittleEndian<quint32>(bytes.constData() + body + 4);
            const quint16 bits = qFromLittleEndian<quint16>(bytes.constData() + body + 14);
            // Only format tag 1 (PCM), mono or stereo, exactly 48000 Hz and 16 bits is accepted.
            // The channel count is stored even when the format is refused.
            formatOk = format == 1 && (count == 1 || count == 2) && rate == quint32(kFrameSampleRate) && bits == 16;
            *channels = count;
        } else if (id == "data") {
            // A data chunk ahead of an acceptable fmt chunk fails the read. Otherwise the data is
            // cut to whole sample frames: the mask is ~1 for mono and ~3 for stereo, so a
            // 3843-byte stereo chunk yields 3840.
            if (!formatOk)
                return false;
            *samples = bytes.mid(body, qsizetype(size) & ~qsizetype(2 * *channels - 1));
            return true;
        }
        at = body + size + (size & 1);
    }
    return false;
}

WavFileInput::WavFileInput(QString path, bool loop) : m_path(std::move(path)), m_loop(loop) {}

bool WavFileInput::start()
{
    m_position = 0;
    // A file with an empty data chunk is refused too, since it could only give silence.
    if (!readWavFile(m_path, &m_samples, &m_channels) || m_samples.isEmpty()) {
        qCWarning(lcVirtualAudio) << "not a 16-bit 48 kHz WAV file:" << m_path;
        return false;
    }
    return true;
}

QByteArray WavFileInput::readFrame()
{
    // Source bytes per frame: 3840 for stereo, 1920 for mono.
    const qsizetype wanted = kFrameBytes / kFrameChannels * m_channels;
    QByteArray chunk;
    while (chunk.size() < wanted && !m_samples.isEmpty()) {
        // At the end a looping input rewinds; otherwise the loop stops and the rest of the frame
        // is filled with zeros. Before a successful start() m_samples is empty, so every frame is
        // silence.
        if (m_position >= m_samples.size()) {
            if (!m_loop)
                break;
            m_position = 0;
        }
        const qsizetype take = std::min(wanted - chunk.size(), m_samples.size() - m_position);
        chunk.append(m_samples.constData() + m_position, take);
        m_position += take;
    }
    chunk.append(QByteArray(wanted - chunk.size(), '\0'));
    if (m_channels == 2)
        return chunk;
    QByteArray stereo(kFrameBytes, Qt::Uninitialized);
    const auto* in = reinterpret_cast<const qint16*>(chunk.constData());
    auto* out = reinterpret_cast<qint16*>(stereo.data());
    for (qsizetype i = 0; i < wanted / 2; ++i)
        out[2 * i] = out[2 * i + 1] = in[i];
    return stereo;
}

WavFileOutput::WavFileOutput(QString path) : m_file(std::move(path)) {}

WavFileOutput::~WavFileOutput()
{
    stop();
}

bool WavFileOutput::start()
{
    // Calling start() on an already open file keeps it as it is. Otherwise the file is truncated
    // and given a header that counts zero data bytes.
    if (m_file.isOpen())
        return true;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(lcVirtualAudio) << "cannot write" << m_file.fileName();
        return false;
    }
    m_dataBytes = 0;
    writeHeader(0);
    return true;
}

void WavFileOutput::stop()
{
    if (m_file.isOpen())
        m_file.close();
}

void WavFileOutput::writeFrame(const QByteArray& frame)
{
    if (!m_file.isOpen())
        return;
    // Seeks past the header and the data so far, because writeHeader leaves the position at byte
    // 44.
    m_file.seek(kWavHeaderBytes + m_dataBytes);
    m_file.write(frame);
    m_dataBytes += quint32(frame.size());
    writeHeader(m_dataBytes);
    m_file.flush();
    ++m_frames;
}

void WavFileOutput::writeHeader(quint32 dataBytes)
{
    QByteArray header(kWavHeaderBytes, '\0');
    char* h = header.data();
    std::memcpy(h, "RIFF", 4);
    qToLittleEndian<quint32>(36 + dataBytes, h + 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, h + 16);
    qToLittleEndian<quint16>(1, h + 20);
    qToLittleEndian<quint16>(kFrameChannels, h + 22);
    qToLittleEndian<quint32>(kFrameSampleRate, h + 24);
    // Byte rate 48000 × 2 × 2 = 192000 and block align 4, for fixed stereo 16-bit output.
    qToLittleEndian<quint32>(kFrameSampleRate * kFrameChannels * 2, h + 28);
    qToLittleEndian<quint16>(kFrameChannels * 2, h + 32);
    qToLittleEndian<quint16>(16, h + 34);
    std::memcpy(h + 36, "data", 4);
    qToLittleEndian<quint32>(dataBytes, h + 40);
    m_file.seek(0);
    m_file.write(header);
}

VirtualDeviceFactory::VirtualDeviceFactory(MakeInput input, MakeOutput output)
    : m_input(std::move(input)), m_output(std::move(output))
{
}

std::unique_ptr<AudioInput> VirtualDeviceFactory::createInput()
{
    return m_input ? m_input() : nullptr;
}

std::unique_ptr<AudioOutput> VirtualDeviceFactory::createOutput()
{
    return m_output ? m_output() : nullptr;
}

} // namespace sdk::audio::devices
