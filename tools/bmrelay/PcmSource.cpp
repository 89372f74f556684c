#include "tools/bmrelay/PcmSource.h"

#include "sdk/audio/AudioTypes.h"

#include <QtEndian>

#include <cmath>
#include <numbers>

namespace bmrelay {

namespace {
constexpr int kSamplesPerFrame = sdk::audio::kFrameSampleRate / 1000 * sdk::audio::kFrameMs;
} // namespace

TonePcmSource::TonePcmSource(double hz, double amplitude)
    : m_step(2 * std::numbers::pi * hz / sdk::audio::kFrameSampleRate), m_amplitude(amplitude)
{
}

QByteArray TonePcmSource::nextFrame()
{
    QByteArray frame(sdk::audio::kFrameBytes, '\0');
    auto* out = reinterpret_cast<qint16*>(frame.data());
    // A rotating phasor: two trigonometric calls a frame instead of one a
    // sample, so that feeding stays cheap next to what it feeds.
    const double scale = m_amplitude * 32767;
    double x = std::cos(m_phase), y = std::sin(m_phase);
    const double c = std::cos(m_step), s = std::sin(m_step);
    for (int i = 0; i < kSamplesPerFrame; ++i) {
        const auto sample = qint16(std::lround(y * scale));
        out[2 * i] = sample;
        out[2 * i + 1] = sample;
        const double nx = x * c - y * s;
        y = x * s + y * c;
        x = nx;
    }
    m_phase = std::fmod(m_phase + m_step * kSamplesPerFrame, 2 * std::numbers::pi);
    return frame;
}

QByteArray SilencePcmSource::nextFrame()
{
    return QByteArray(sdk::audio::kFrameBytes, '\0');
}

bool WavPcmSource::open(const QString& path, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open %1: %2").arg(path, m_file.errorString()));
    const QByteArray riff = m_file.read(12);
    if (riff.size() != 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return fail(QStringLiteral("%1 is not a RIFF WAVE file").arg(path));
    bool formatOk = false;
    while (true) {
        const QByteArray header = m_file.read(8);
        if (header.size() != 8)
            return fail(QStringLiteral("%1 has no data chunk").arg(path));
        const quint32 size = qFromLittleEndian<quint32>(header.constData() + 4);
        if (header.startsWith("fmt ")) {
            const QByteArray fmt = m_file.read(size + (size & 1));
            if (fmt.size() < 16)
                return fail(QStringLiteral("%1 has a short format chunk").arg(path));
            const quint16 format = qFromLittleEndian<quint16>(fmt.constData());
            const quint16 channels = qFromLittleEndian<quint16>(fmt.constData() + 2);
            const quint32 rate = qFromLittleEndian<quint32>(fmt.constData() + 4);
            const quint16 bits = qFromLittleEndian<quint16>(fmt.constData() + 14);
            if ((format != 1 && format != 0xFFFE) || channels != 2 || rate != 48000 || bits != 16)
                return fail(QStringLiteral("%1 is not 16-bit stereo 48000 Hz PCM (format %2, %3 channels, %4 Hz, %5 bit)")
                                .arg(path).arg(format).arg(channels).arg(rate).arg(bits));
            formatOk = true;
        } else if (header.startsWith("data")) {
            if (!formatOk)
                return fail(QStringLiteral("%1 has its data before its format").arg(path));
            m_remaining = size;
            return true;
        } else if (!m_file.skip(size + (size & 1))) {
            return fail(QStringLiteral("%1 is truncated").arg(path));
        }
    }
}

QByteArray WavPcmSource::nextFrame()
{
    if (m_remaining < 4)
        return {};
    QByteArray frame = m_file.read(std::min<qint64>(m_remaining, sdk::audio::kFrameBytes));
    frame.truncate(frame.size() / 4 * 4);
    m_remaining -= frame.size();
    if (frame.isEmpty())
        return {};
    // The last frame of a file is filled up with silence.
    frame.append(QByteArray(sdk::audio::kFrameBytes - frame.size(), '\0'));
    return frame;
}

} // namespace bmrelay
