#pragma once
// What both real-time hubs (/ws/im and /ws/audio) speak alike: the request,
// reply and event frames, the sign-in with user id and "txSign", and the
// close code of a link replaced by a newer sign-in. The hubs' own codes and
// names are in ImHubProtocol.h and AudioHubProtocol.h; devserver/PROTOCOL.md
// describes the whole exchange.
//
//   request  {"id": N, "op": NAME, ...arguments}
//   reply    {"id": N, "code": C, ...results}
//   event    {"event": NAME, ...}
namespace hubprotocol {

// Keys of every frame.
namespace key {
constexpr const char* kId = "id";
constexpr const char* kOp = "op";
constexpr const char* kCode = "code";
constexpr const char* kMessage = "msg";
constexpr const char* kEvent = "event";
} // namespace key

// Ops every hub takes.
namespace op {
constexpr const char* kLogin = "login";
constexpr const char* kPing = "ping";
} // namespace op

// Arguments of "login".
namespace loginarg {
constexpr const char* kUid = "uid";
constexpr const char* kSignature = "sig";
} // namespace loginarg

namespace code {
constexpr int kOk = 0;
// Not a JSON object with a whole-number id and an op.
constexpr int kBadRequest = 4000;
constexpr int kUnknownOp = 4001;
// The link made more requests than the hub takes from one link (a burst,
// then a steady rate; PROTOCOL.md): this one was not acted on.
constexpr int kTooManyRequests = 4029;
// The sign-in's signature is genuine but expired, or anything else than
// a valid signature of that user.
constexpr int kSignatureExpired = 70001;
constexpr int kSignatureInvalid = 70003;
} // namespace code

// WebSocket close code (application range) of a link whose account signed
// in again elsewhere.
constexpr int kCloseReplaced = 4001;

} // namespace hubprotocol
