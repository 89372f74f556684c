/*
 * Merges a service answer into a held room according to the request's scope, keeping the live's
 * progress from moving backward.
 */
#include "BLBusiness/Models/BLRoomAnswer.h"

BLRoom BLRoomAnswer::taken(const BLRoom& held, const BLRoom& answered, Scope scope)
{
    if (scope == Introduction) {
        BLRoom room = held;
        room.setIntroduce(answered.introduce());
        return room;
    }
    BLRoom room = answered;
    // e.g. held Living (1) and answered NotStarted (0): the held state is kept; an unknown
    // answered state (-1) is also overridden.
    if (progress(answered.roomState()) < progress(held.roomState()))
        room.setRoomState(held.roomState());
    if (held.startNow())
        room.setStartNow(true);
    return room;
}

int BLRoomAnswer::progress(qint64 state)
{
    switch (state) {
    case BLRoom::NotStarted:
        return 0;
    case BLRoom::Living:
    case BLRoom::LivingAgain:
        return 1;
    case BLRoom::Cancelled:
    case BLRoom::Expired:
    case BLRoom::Ended:
    case BLRoom::EndedRecorded:
        return 2;
    default:
        return -1;
    }
}
