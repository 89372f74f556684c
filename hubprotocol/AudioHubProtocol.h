#pragma once
// The audio-room hub (/ws/audio): its result codes, ops, events, authority
// bits and binary frames. Frames and the sign-in are those of HubProtocol.h.
//
// Binary frames carry 20 ms of 16-bit little-endian stereo PCM at 48 kHz:
//   client -> hub   u32 sequence | u32 0 | PCM
//   hub -> client   u32 sequence | u32 0 | i64 sender user id | PCM
#include "hubprotocol/HubProtocol.h"

#include <cstdint>

namespace hubprotocol::audio {

constexpr const char* kPath = "/ws/audio";

namespace code {
using namespace hubprotocol::code;
constexpr int kNotSignedIn = 1001;     // an op before the sign-in
constexpr int kAlreadyInRoom = 1002;
constexpr int kAlreadySignedIn = 1003; // this link is signed in as this user already
constexpr int kInvalidParameter = 1004;
constexpr int kRoomClosed = 1005;      // the host left; everybody else is out
constexpr int kHostAbsent = 10003;     // not the host, and the host is not in the room
constexpr int kNotAllowed = 10004;
constexpr int kNoSuchRoom = 10010;
} // namespace code

namespace op {
using namespace hubprotocol::op;
constexpr const char* kEnter = "enter";
constexpr const char* kExit = "exit";
constexpr const char* kAudio = "audio";
constexpr const char* kAuthority = "authority";
} // namespace op

namespace event {
constexpr const char* kEndpoints = "endpoints";
constexpr const char* kRoomClosed = "roomClosed";
} // namespace event

// "eventId" of an endpoints event.
namespace endpointevent {
constexpr int kHasAudio = 5;
constexpr int kNoAudio = 6;
} // namespace endpointevent

// Authority bits; sets travel as decimal texts.
namespace auth {
constexpr std::uint64_t kCreate = 0x1;
constexpr std::uint64_t kJoin = 0x2;
constexpr std::uint64_t kSend = 0x4;
constexpr std::uint64_t kReceive = 0x8;
constexpr std::uint64_t kListener = kJoin | kReceive;
} // namespace auth

// Rooms are named by the backend room's short id.
constexpr long long kShortIdBase = 100000;

constexpr int kPcmBytes = 3840; // 20 ms, 48000 Hz, 2 channels, 16 bit
constexpr int kUpHeaderBytes = 8;
constexpr int kDownHeaderBytes = 16;
// The largest frame a link takes before it is closed.
constexpr long long kMaxFrameBytes = 16 * 1024;

} // namespace hubprotocol::audio
