/*
 * Packs microphone PCM into up frames and unpacks members' down frames. Samples are converted
 * between host order and the little-endian wire order only on big-endian machines.
 */
#include "sdk/audio/net/AudioWire.h"

#include "hubprotocol/AudioHubProtocol.h"

#include <QtEndian>

#include <cstring>

namespace sdk::audio::AudioWire {

namespace {

namespace wire = hubprotocol::audio;

QByteArray wireToHost(QByteArray pcm)
{
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
        auto* samples = reinterpret_cast<qint16*>(pcm.data());
        for (qsizetype i = 0; i < pcm.size() / 2; ++i)
            samples[i] = qFromLittleEndian(samples[i]);
    }
    return pcm;
}

void hostToWire(const QByteArray& pcm, char* out)
{
    std::memcpy(out, pcm.constData(), size_t(pcm.size()));
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
        auto* samples = reinterpret_cast<qint16*>(out);
        for (qsizetype i = 0; i < pcm.size() / 2; ++i)
            samples[i] = qToLittleEndian(samples[i]);
    }
}

} // namespace

QByteArray upFrame(quint32 sequence, const QByteArray& pcm)
{
    QByteArray up(wire::kUpHeaderBytes + pcm.size(), Qt::Uninitialized);
    qToLittleEndian<quint32>(sequence, up.data());
    qToLittleEndian<quint32>(0, up.data() + 4);
    hostToWire(pcm, up.data() + wire::kUpHeaderBytes);
    return up;
}

std::optional<DownFrame> readDownFrame(const QByteArray& data)
{
    // Any other size is rejected, so a returned frame is always a full header plus one PCM frame.
    if (data.size() != wire::kDownHeaderBytes + wire::kPcmBytes)
        return std::nullopt;
    // The sender is the little-endian 64-bit value at byte 8. The PCM is everything after the down
    // header.
    return DownFrame{qFromLittleEndian<qint64>(data.constData() + 8), wireToHost(data.mid(wire::kDownHeaderBytes))};
}

} // namespace sdk::audio::AudioWire
