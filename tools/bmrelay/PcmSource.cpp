/*
 * Reads the whole WAV file into memory on open() and hands it out in 20 ms frames, filling the
 * last one with zeros. After the end, an empty frame marks it.
 */
#include "tools/bmrelay/PcmSource.h"

namespace bmrelay {

bool WavPcmSource::open(const QString& path, QString* error)
{
    int channels = 0;
    m_position = 0;
    // A file that reads but has the wrong channel count is refused too. Its samples are cleared,
    // so nextFrame() returns empty at once.
    if (!sdk::audio::devices::readWavFile(path, &m_samples, &channels) || channels != sdk::audio::kFrameChannels) {
        m_samples.clear();
        if (error)
            *error = QStringLiteral("%1 is not a readable WAV file of 16-bit stereo 48000 Hz PCM").arg(path);
        return false;
    }
    return true;
}

QByteArray WavPcmSource::nextFrame()
{
    if (m_position >= m_samples.size())
        return {};
    QByteArray frame = m_samples.mid(m_position, sdk::audio::kFrameBytes);
    m_position += frame.size();
    // The last frame of a file is filled up with silence.
    frame.append(QByteArray(sdk::audio::kFrameBytes - frame.size(), '\0'));
    return frame;
}

} // namespace bmrelay
