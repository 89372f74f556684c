#pragma once
// The commands bmpeer takes on standard input, one a line:
//   say TEXT              a comment (200) with TEXT
//   burst N [MS]          N comments "#I T" (I from 1, T the send time in
//                         monotonic microseconds), MS milliseconds apart
//                         (0, the default: all at once)
//   message CODE [JSON]   a room message of CODE with the JSON as content
//   send RAW              RAW as the message's data, unchanged (a test peer
//                         may send what no client would)
//   picture FILE          the host shows the picture: uploads it to the
//                         room's board, announces it (300) and writes its
//                         playback record, as the host's screen does
//   leave                 leaves the room as the end of the run does
#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace bmpeer {

struct PeerCommand {
    enum class Kind { Say, Burst, Message, Send, Picture, Leave, Invalid };

    Kind kind = Kind::Invalid;
    QString text;                      // Say; the file of Picture
    int count = 0;                     // Burst
    int intervalMs = 0;                // Burst
    int type = 0;                      // Message
    std::optional<QJsonValue> content; // Message
    QByteArray raw;                    // Send
    QString error;                     // Invalid

    static constexpr int kMaxBurst = 100000;
    static constexpr int kMaxBurstIntervalMs = 60000;

    static PeerCommand parse(const QString& line);
    // The text of the I-th comment of a burst, sent at this time.
    static QString burstText(int index, qint64 sentMicros);
};

} // namespace bmpeer
