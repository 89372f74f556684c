#pragma once
// Every move of a member's wait in one table: for the member as it stands
// (its wait, its role, whether it knows the live is on air, where it is)
// and the event that meets it, the wait it moves to and what the flow sends
// next. BLLiveRoomFlow asks next() on every event and does what the step
// says; nothing else moves a wait. The flow keeps only the bookkeeping of
// what the managers did (its stage) and when a send can go out now (not
// while an entry is on its way, the link is down, or once closing).
//
// The rule the table keeps: while a live is not known to be over, a
// listener outside its audio room has an answer on its way or a timed try
// ahead, and so has a host on air outside its own. A listener waiting for
// the start (ForStart) is in the chat group, where the 105 and the host's
// 103 reach it, and asks the service's room on its own slow timer, since a
// live deleted where its host is not in the group sends nothing; every
// join of the group of a live it was not told is on air asks the service's
// room once, since a start may have gone by while it was away.
//
// A host's audio room is entered only for a live on air or under a tap of
// 开始 (startTapped, the live's start-now) that was not answered with
// failure: the flow drops the tap when it tells a refused start or a
// failed entry of a host off air, so the link's return, an activation or
// a timed try enter only the chat group.
//
// The table, listener (L) and host (H); "keep" leaves the wait as it was:
//
//   event              member                     wait            sends
//   GroupJoined        L in the audio room        None            -
//                      L told on air              ForHost         AudioRoom
//                      L not told on air          ForOnAirState   LookUp
//                      H on air, out of audio     AudioRoomLost   -
//                      H any other                None            AudioRoom when a
//                                                                 start was tapped
//   GroupJoinedHostAway L (after 10003)           ForHost         -; AudioRoom when
//                                                                 ForChatGroup before
//   GroupMissing       L                          ForChatGroup    LookUp (the live
//   (10010)                                                       may be over)
//   GroupFailed        in the audio room (also    ForChatGroup    -
//   (6014, any other)  a host whose group failed
//                      after its audio room)
//                      L told on air              ForChatGroup    -
//                      L not told on air          ForChatGroup    LookUp
//                      H out of the audio room    keep            -
//   AudioEntered       any                        None            -
//   AudioGroupMissing  L                          ForChatGroup    LookUp
//   HostAbsent (10003) L in the chat group        ForHost         -
//                      L not in it                keep            ChatGroupHostAway
//                      H                          as AudioFailed
//   AudioFailed        the user's own opening     None            - (the flow tells)
//                      L, None/ForStart/Lost      ForHost         -
//                      L, another timed wait      keep            -
//                      H on air, a try of its own AudioRoomLost   -
//                      H not on air               None            - (the flow tells;
//                                                                 the tap is over)
//   LiveStarted        L in both rooms            None            -
//   (and LookUpOnAir)  L in the audio room only   keep            -
//   (105; the host's   L out of it                ForHost         AudioRoom
//   start succeeded)   H in the audio room        None            -
//                      H out of it                AudioRoomLost   -
//   LookUpOnAir        L told on air already      keep            -
//                      L not told                 as LiveStarted
//   (the flow takes on air and over from any look-up, not started and a
//   failure only from the last one asked)
//   LookUpNotStarted   ForOnAirState              ForStart        -
//                      any other                  keep            -
//   LookUpOver         any                        keep            End
//   LookUpFailed       any                        keep            - (ForOnAirState and
//                                                                 ForStart ask again
//                                                                 on the timer)
//   AudioRoomClosed    L                          AudioRoomLost   -
//   (1005)             H on air                   AudioRoomLost   -
//                      H not on air               None            -
//   LinkBack           in the audio room          keep            ChatGroup
//                      out of it                  keep            WholeEntry
//   HostJoined         L told on air, out         ForHost         AudioRoom
//                      any other                  keep            -
//   Activation         out of the audio room      keep            WholeEntry
//                      in it                      keep            -
//   TimePassed         ForChatGroup, in audio     keep            ChatGroup
//                      ForChatGroup, out          keep            WholeEntry
//                      ForOnAirState, ForStart    keep            LookUp, unless one
//                                                                 is on its way
//                      ForHost                    keep            AudioRoom
//                      AudioRoomLost, L           keep            AudioRoom
//                      AudioRoomLost, H           keep            WholeEntry
//   Ended (103,        any                        keep            End
//   dismissal)
//
// Which waits try on the timer: BLListenerWait::triesOnTimer.
//
// Lifetime and threads: none; a pure function.
#include "realtime/BLListenerWait.h"

class BLRoomTransitions {
public:
    using Wait = BLListenerWait::State;

    enum class Event {
        GroupJoined,
        GroupJoinedHostAway,
        GroupMissing,
        GroupFailed,
        AudioEntered,
        AudioGroupMissing,
        HostAbsent,
        AudioFailed,
        LiveStarted,
        LookUpOnAir,
        LookUpNotStarted,
        LookUpOver,
        LookUpFailed,
        AudioRoomClosed,
        LinkBack,
        HostJoined,
        Activation,
        TimePassed,
        Ended,
    };

    // What the flow does next.
    enum class Send {
        Nothing,
        // The entry as the role asks (BLLiveRoomFlow::enterLiveRoom).
        WholeEntry,
        // The audio room with the chat group, as a try of the flow's own.
        AudioRoom,
        // The chat group alone, the audio room kept.
        ChatGroup,
        // The chat group alone after 10003, to wait there for the host.
        ChatGroupHostAway,
        // "/room/queryById".
        LookUp,
        // The live is over: the flow closes and tells its owner.
        End,
    };

    struct Member {
        Wait wait = Wait::None;
        bool host = false;
        // Told (a listener) or started (the host): the live is on air.
        bool onAir = false;
        bool inAudioRoom = false;
        bool inChatGroup = false;
        // The answer is to the user's own opening of the live.
        bool userEntry = false;
        // The host tapped 开始 (or opened its live to start now), its live
        // is not on air yet, and the start was not answered with failure.
        bool startTapped = false;
        bool lookUpOnItsWay = false;
    };

    struct Step {
        Wait wait;
        Send send = Send::Nothing;
        bool operator==(const Step&) const = default;
    };

    static Step next(const Member& member, Event event);
};
