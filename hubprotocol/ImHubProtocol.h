#pragma once
// The instant-messaging hub (/ws/im): its result codes, ops, events and
// limits. Frames and the sign-in are those of HubProtocol.h.
#include "hubprotocol/HubProtocol.h"

namespace hubprotocol::im {

constexpr const char* kPath = "/ws/im";

namespace code {
using namespace hubprotocol::code;
constexpr int kAlreadySignedIn = 1003; // this link is signed in as this user already
constexpr int kNotSignedIn = 6014;     // an op before the sign-in
constexpr int kInvalidParameter = 10004;
constexpr int kNotAllowed = 10007;     // not a member, or not the owner
constexpr int kGroupNotFound = 10010;
constexpr int kNoSuchRoom = 10015;     // no backend room with the group's id
constexpr int kGroupIdUsedByOther = 10021;
constexpr int kGroupIdUsedBySelf = 10025;
constexpr int kMessageTooLong = 80002;
} // namespace code

namespace op {
using namespace hubprotocol::op;
constexpr const char* kLogout = "logout";
constexpr const char* kCreateGroup = "createGroup";
constexpr const char* kJoinGroup = "joinGroup";
constexpr const char* kQuitGroup = "quitGroup";
constexpr const char* kDeleteGroup = "deleteGroup";
constexpr const char* kGroupInfo = "groupInfo";
constexpr const char* kGroupMembers = "groupMembers";
constexpr const char* kSend = "send";
} // namespace op

namespace event {
constexpr const char* kMessage = "message";
constexpr const char* kMemberUpdate = "memberUpdate";
constexpr const char* kForceOffline = "forceOffline";
constexpr const char* kSignatureExpired = "sigExpired";
} // namespace event

// The one group type, and the kind of the system element that tells the
// members a group was dismissed.
constexpr const char* kGroupTypeAVChatRoom = "AVChatRoom";
constexpr int kGroupSystemDismissed = 5;

// "tip" of a memberUpdate event.
namespace tip {
constexpr int kJoin = 1;
constexpr int kQuit = 2;
} // namespace tip

// The largest frame a link takes before it is closed.
constexpr long long kMaxFrameBytes = 64 * 1024;
// The text and data of one message together.
constexpr long long kMaxMessageBytes = 8 * 1024;
constexpr int kMaxElements = 8;
constexpr int kMembersPageSize = 100;
constexpr int kMaxGroupsPerQuery = 50;
constexpr int kMaxGroupIdLength = 64;

} // namespace hubprotocol::im
