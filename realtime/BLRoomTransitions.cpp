#include "realtime/BLRoomTransitions.h"

namespace {

using Event = BLRoomTransitions::Event;
using Member = BLRoomTransitions::Member;
using Send = BLRoomTransitions::Send;
using Step = BLRoomTransitions::Step;
using Wait = BLListenerWait::State;

Step keep(const Member& member, Send send = Send::Nothing)
{
    return {member.wait, send};
}

// A listener's join of the chat group answered without it: the timer joins
// again. A live it was not told is on air may have started or ended
// meanwhile, and a group that is missing may be one its host dismissed at
// the end: the service's room tells.
Step outsideTheGroup(const Member& member, bool groupMissing)
{
    return {Wait::ForChatGroup, member.onAir && !groupMissing ? Send::Nothing : Send::LookUp};
}

Step hostStep(const Member& member, Event event)
{
    switch (event) {
    case Event::GroupJoined: {
        const Wait wait = member.onAir && !member.inAudioRoom ? Wait::AudioRoomLost : Wait::None;
        // A start tapped while the group was being joined goes on now.
        if (member.startTapped && !member.onAir && !member.inAudioRoom)
            return {wait, Send::AudioRoom};
        return {wait};
    }
    case Event::GroupFailed:
    case Event::GroupMissing:
        return member.inAudioRoom ? Step{Wait::ForChatGroup} : keep(member);
    case Event::AudioEntered:
        return {Wait::None};
    case Event::HostAbsent:
    case Event::AudioFailed:
        if (member.onAir && !member.userEntry)
            return {Wait::AudioRoomLost};
        return {Wait::None};
    case Event::LiveStarted:
    case Event::AudioRoomClosed:
        return member.onAir && !member.inAudioRoom ? Step{Wait::AudioRoomLost} : Step{Wait::None};
    case Event::LinkBack:
        return keep(member, member.inAudioRoom ? Send::ChatGroup : Send::WholeEntry);
    case Event::Activation:
        return keep(member, member.inAudioRoom ? Send::Nothing : Send::WholeEntry);
    case Event::TimePassed:
        if (member.wait == Wait::ForChatGroup && member.inAudioRoom)
            return keep(member, Send::ChatGroup);
        if (member.wait == Wait::AudioRoomLost && !member.inAudioRoom)
            return keep(member, Send::WholeEntry);
        return keep(member);
    case Event::Ended:
        return keep(member, Send::End);
    default:
        // What only a listener hears of: the host's own 105, a look-up,
        // the host joining.
        return keep(member);
    }
}

Step listenerStep(const Member& member, Event event)
{
    switch (event) {
    case Event::GroupJoined:
        if (member.inAudioRoom)
            return {Wait::None};
        if (member.onAir)
            return {Wait::ForHost, Send::AudioRoom};
        return {Wait::ForOnAirState, Send::LookUp};
    case Event::GroupJoinedHostAway:
        // A group that just appeared: its host makes the audio room first.
        return {Wait::ForHost, member.wait == Wait::ForChatGroup ? Send::AudioRoom : Send::Nothing};
    case Event::GroupMissing:
    case Event::GroupFailed:
        return outsideTheGroup(member, event == Event::GroupMissing);
    case Event::AudioEntered:
        return {Wait::None};
    case Event::AudioGroupMissing:
        return outsideTheGroup(member, true);
    case Event::HostAbsent:
        if (member.inChatGroup)
            return {Wait::ForHost};
        return keep(member, Send::ChatGroupHostAway);
    case Event::AudioFailed:
        if (member.userEntry)
            return {Wait::None};
        // A try of a wait for the group, the room's state or the host waits
        // on in it; one made from waiting for the start, or after the audio
        // room was lost, waits for the host.
        if (member.wait == Wait::ForChatGroup || member.wait == Wait::ForOnAirState || member.wait == Wait::ForHost)
            return keep(member);
        return {Wait::ForHost};
    case Event::LookUpOnAir:
        if (member.onAir)
            return keep(member); // nothing new
        [[fallthrough]];
    case Event::LiveStarted:
    case Event::HostJoined:
        if (member.inAudioRoom) {
            // In the audio room without the group (10010): its wait joins it.
            const bool whole = member.inChatGroup && event != Event::HostJoined;
            return whole ? Step{Wait::None} : keep(member);
        }
        if (event == Event::HostJoined && !member.onAir)
            return keep(member); // the host's joining says nothing of a live not on air
        return {Wait::ForHost, Send::AudioRoom};
    case Event::LookUpNotStarted:
        return member.wait == Wait::ForOnAirState ? Step{Wait::ForStart} : keep(member);
    case Event::LookUpFailed:
        return keep(member);
    case Event::LookUpOver:
    case Event::Ended:
        return keep(member, Send::End);
    case Event::AudioRoomClosed:
        return {Wait::AudioRoomLost};
    case Event::LinkBack:
        return keep(member, member.inAudioRoom ? Send::ChatGroup : Send::WholeEntry);
    case Event::Activation:
        return keep(member, member.inAudioRoom ? Send::Nothing : Send::WholeEntry);
    case Event::TimePassed:
        switch (member.wait) {
        case Wait::ForChatGroup:
            return keep(member, member.inAudioRoom ? Send::ChatGroup : Send::WholeEntry);
        case Wait::ForOnAirState:
        case Wait::ForStart:
            return keep(member, member.lookUpOnItsWay ? Send::Nothing : Send::LookUp);
        case Wait::ForHost:
        case Wait::AudioRoomLost:
            return keep(member, member.inAudioRoom ? Send::Nothing : Send::AudioRoom);
        default:
            return keep(member);
        }
    }
    return keep(member);
}

} // namespace

BLRoomTransitions::Step BLRoomTransitions::next(const Member& member, Event event)
{
    return member.host ? hostStep(member, event) : listenerStep(member, event);
}
