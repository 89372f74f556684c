#pragma once
// A room that the service answered, taken into the room a screen holds.
// Answers can come late: a save of the introduction sent before the host
// started the live answers after the start, with the room as it was when
// the save arrived. So whatever an answer brings, the room's state never
// goes back (not started, then on air, then over), a live that starts now
// stays so, and an answer about some fields brings only those.
//
//     m_room = BLRoomAnswer::taken(m_room, lookedUp);                            // a look-up, a start
//     m_room = BLRoomAnswer::taken(m_room, saved, BLRoomAnswer::Introduction);    // the editor's save
#include "BLBusiness/Models/BLRoom.h"

class BLRoomAnswer {
public:
    // What the request was about.
    enum Scope {
        // The whole room (a look-up, the start).
        WholeRoom,
        // The introduction alone (the introduction editor's save).
        Introduction,
    };

    static BLRoom taken(const BLRoom& held, const BLRoom& answered, Scope scope = WholeRoom);

    // How far a live has come: 0 not started, 1 on air, 2 over (cancelled,
    // expired or ended); -1 for a state this client does not know.
    static int progress(qint64 state);
};
