#pragma once
// A WebSocket frame as a client writes it, for tests that speak to the hubs
// byte by byte:
//
//     socket.write(devservertest::clientFrame(0x81, "{\"id\":1,\"op\":\"ping\"}"));
//     socket.write(devservertest::clientFrame(0x81, "...", false)); // unmasked
//
// firstByte holds FIN, the reserved bits and the opcode; the length takes
// the shortest of its three forms; the mask key is fixed, so that the bytes
// are the same in every run.
#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>

namespace devservertest {

inline QByteArray clientFrame(quint8 firstByte, QByteArrayView payload, bool masked = true)
{
    QByteArray frame;
    frame.append(char(firstByte));
    const char maskBit = masked ? char(0x80) : char(0);
    if (payload.size() < 126) {
        frame.append(char(maskBit | char(payload.size())));
    } else if (payload.size() <= 0xFFFF) {
        frame.append(char(maskBit | 126));
        char length[2];
        qToBigEndian<quint16>(quint16(payload.size()), length);
        frame.append(length, 2);
    } else {
        frame.append(char(maskBit | 127));
        char length[8];
        qToBigEndian<quint64>(quint64(payload.size()), length);
        frame.append(length, 8);
    }
    if (!masked)
        return frame + payload.toByteArray();
    const char key[4] = {'\x37', '\xfa', '\x21', '\x3d'};
    frame.append(key, 4);
    for (qsizetype i = 0; i < payload.size(); ++i)
        frame.append(char(payload[i] ^ key[i % 4]));
    return frame;
}

} // namespace devservertest
