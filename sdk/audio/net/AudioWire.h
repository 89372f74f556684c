#pragma once
// The audio hub's binary frames (AudioHubProtocol.h): 20 ms of 16-bit
// stereo PCM, little-endian on the wire and in the machine's order here.
#include <QByteArray>

#include <optional>

namespace sdk::audio::AudioWire {

// A microphone frame going up, with its sequence number.
QByteArray upFrame(quint32 sequence, const QByteArray& pcm);

struct DownFrame {
    qint64 sender = 0;
    QByteArray pcm;
};
// A frame of another member; nullopt when the data has not the frame's size.
std::optional<DownFrame> readDownFrame(const QByteArray& data);

} // namespace sdk::audio::AudioWire
