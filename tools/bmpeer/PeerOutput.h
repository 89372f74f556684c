#pragma once
// bmpeer's standard output: one compact JSON object per line, flushed at
// once, so a test or a person reading along sees each event as it happens.
// Every line has "kind" and "at" (microseconds of the system-wide monotonic
// clock, comparable between processes on one machine). Logs go to stderr.
//
//   signed-in     {"uid"}                      the phone login succeeded
//   chat-entered  {"code", "hostAbsent"}       in the chat group only (a live
//                                              not started, or no host yet)
//   ready         {"role", "uid", "roomId", "shortRoomId", "hostUid", "relay"}
//                                              in the room; commands work now
//   message       {"from", "own", "message"}   a room message taken: "from" is
//                                              the sender the service vouched
//                                              for, "message" the decoded object
//   dropped       {"from", "own", "reason"[, "message"]}  a room message refused
//   text          {"from", "own", "text"}      a plain text message
//   system        {"tips"}                     a group event (2: dismissed)
//   sent          {"t"[, "count"] | "raw"}     a command's message went out
//   relay         {"state"}                    the relay's RTMP state (2 up)
//   audio-exit    {"code"}                     the audio room was left (1005:
//                                              closed by the service)
//   room-ended    {"by"[, end figures]}        the live ended for this peer
//   offline       {"reason"}                   the login ended elsewhere
//   error         {"message"}                  a failure or a refused command
//   left          {"exitCode"}                 the last line of a run
#include <QJsonObject>
#include <QString>

#include <cstdio>

namespace bmpeer {

class PeerOutput {
public:
    // Kinds of lines.
    static constexpr const char* kSignedIn = "signed-in";
    static constexpr const char* kChatEntered = "chat-entered";
    static constexpr const char* kReady = "ready";
    static constexpr const char* kMessage = "message";
    static constexpr const char* kText = "text";
    static constexpr const char* kDropped = "dropped";
    static constexpr const char* kSystem = "system";
    static constexpr const char* kSent = "sent";
    static constexpr const char* kRelay = "relay";
    static constexpr const char* kAudioExit = "audio-exit";
    static constexpr const char* kRoomEnded = "room-ended";
    static constexpr const char* kOffline = "offline";
    static constexpr const char* kError = "error";
    static constexpr const char* kLeft = "left";

    explicit PeerOutput(std::FILE* out = stdout) : m_out(out) {}

    void write(const char* kind, QJsonObject fields = {});

    static qint64 monotonicMicros();

private:
    std::FILE* m_out;
};

} // namespace bmpeer
