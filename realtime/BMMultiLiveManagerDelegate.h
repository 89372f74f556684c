#pragma once
// Listeners of the audio-room manager. Every call is optional and arrives on
// the main thread, while the manager's re-entrant lock is held.
#include "sdk/audio/AudioTypes.h"
#include "sdk/im/IMTypes.h"

#include <QList>

// Ids of endpointsUpdateInfo: chat group members joined or left (1, 2), and
// audio room endpoints that started or stopped sending audio (5, 6).
namespace bmendpoint {
constexpr qint32 kMembersJoined = 1;
constexpr qint32 kMembersLeft = 2;
constexpr qint32 kHasAudio = 5;
constexpr qint32 kNoAudio = 6;
} // namespace bmendpoint

// The people an endpointsUpdateInfo event is about: the chat group's member
// records for events 1 and 2, the audio room's endpoint records for 5 and 6.
struct BMEndpointList {
    QList<sdk::im::MemberInfo> members;
    QList<sdk::audio::Endpoint> endpoints;
};

class BMMultiLiveManagerDelegate {
public:
    virtual ~BMMultiLiveManagerDelegate() = default;
    // 0 when the audio room and the chat group were both entered; otherwise
    // the first failing code.
    virtual void enterRoomComplete(qint32 code) {}
    // The audio client's exit result (1005: the service closed the room).
    virtual void exitRoomComplete(qint32 code) {}
    virtual void endpointsUpdateInfo(qint32 eventId, const BMEndpointList& endpointlist) {}
    // Never sent; kept for listeners written against the full protocol.
    virtual void privilegeDiffNotify(qint32 privilege) {}
    // The RTMP relay's new state.
    virtual void pushRTMPStatus(quint64 state) {}
};
