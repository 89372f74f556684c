#pragma once
// The push hub (/ws/push): how a push client registers, and how payloads
// reach it. Frames are those of HubProtocol.h; the sign-in is the push
// client's own ("login" with the application's id and key, and the client
// id and secret it was given before, if any).
//
//   {"op": "login", "appId", "appKey", "cid"?, "secret"?}
//        -> {"code": 0, "cid", "secret"}   the id (and secret) to keep
//   {"event": "payload", "taskId", "msgId", "appId", "offline", "payload": BASE64}
#include "hubprotocol/HubProtocol.h"

namespace hubprotocol::push {

constexpr const char* kPath = "/ws/push";

namespace code {
using namespace hubprotocol::code;
constexpr int kNotSignedIn = 20001;    // an op before the sign-in
constexpr int kUnknownApp = 20002;     // application id and key not known to the service
constexpr int kBadArgument = 20003;
constexpr int kInternalError = 20004;
} // namespace code

namespace op {
using namespace hubprotocol::op;
constexpr const char* kDeviceToken = "deviceToken";
} // namespace op

namespace arg {
constexpr const char* kAppId = "appId";
constexpr const char* kAppKey = "appKey";
constexpr const char* kClientId = "cid";
constexpr const char* kSecret = "secret";
constexpr const char* kToken = "token";
} // namespace arg

namespace event {
constexpr const char* kPayload = "payload";
} // namespace event

namespace payload {
constexpr const char* kTaskId = "taskId";
constexpr const char* kMessageId = "msgId";
constexpr const char* kAppId = "appId";
constexpr const char* kOffline = "offline";
constexpr const char* kBytes = "payload";
} // namespace payload

// The largest payload the service sends, and the largest frame a link
// takes from a client before it is closed.
constexpr long long kMaxPayloadBytes = 4 * 1024;
constexpr long long kMaxFrameBytes = 4 * 1024;
// A client id: what "/user/bindGt" takes.
constexpr int kMaxClientIdLength = 128;

} // namespace hubprotocol::push
