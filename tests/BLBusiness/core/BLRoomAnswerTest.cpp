// A room the service answered, taken into the room a screen holds: a late
// answer never takes the live's state back, and an answer about the
// introduction brings nothing else.
#include "BLBusiness/Models/BLRoomAnswer.h"

#include <gtest/gtest.h>

namespace {

BLRoom roomIn(qint64 state, const QString& introduce = QStringLiteral("旧的简介"))
{
    BLRoom room;
    room.setRoomID(5);
    room.setRoomState(state);
    room.setIntroduce(introduce);
    room.setTitle(QStringLiteral("夜谈"));
    return room;
}

struct StateCase {
    qint64 held;
    qint64 answered;
    qint64 kept;
};

class RoomAnswerStates : public ::testing::TestWithParam<StateCase> {};

TEST_P(RoomAnswerStates, TheStateMovesOnlyForward)
{
    const StateCase c = GetParam();
    const BLRoom room = BLRoomAnswer::taken(roomIn(c.held), roomIn(c.answered));
    EXPECT_EQ(room.roomState(), c.kept) << c.held << " answered " << c.answered;
}

INSTANTIATE_TEST_SUITE_P(
    HeldAndAnswered, RoomAnswerStates,
    ::testing::Values(
        // Forward, or sideways within a step: the answer's.
        StateCase{BLRoom::NotStarted, BLRoom::Living, BLRoom::Living},
        StateCase{BLRoom::Living, BLRoom::Ended, BLRoom::Ended},
        StateCase{BLRoom::NotStarted, BLRoom::Cancelled, BLRoom::Cancelled},
        StateCase{BLRoom::Living, BLRoom::LivingAgain, BLRoom::LivingAgain},
        StateCase{BLRoom::Ended, BLRoom::EndedRecorded, BLRoom::EndedRecorded},
        // Back: the held one.
        StateCase{BLRoom::Living, BLRoom::NotStarted, BLRoom::Living},
        StateCase{BLRoom::LivingAgain, BLRoom::NotStarted, BLRoom::LivingAgain},
        StateCase{BLRoom::Ended, BLRoom::Living, BLRoom::Ended},
        StateCase{BLRoom::EndedRecorded, BLRoom::NotStarted, BLRoom::EndedRecorded},
        // A state this client does not know never replaces one it knows.
        StateCase{BLRoom::Living, 0, BLRoom::Living},
        StateCase{0, BLRoom::NotStarted, BLRoom::NotStarted}));

TEST(BLRoomAnswer, AWholeAnswerBringsItsFieldsAndKeepsAStartNowChoice)
{
    BLRoom held = roomIn(BLRoom::NotStarted);
    held.setStartNow(true);
    BLRoom answered = roomIn(BLRoom::Living, QStringLiteral("新的简介"));
    answered.setPushFlow(QStringLiteral("rtmp://127.0.0.1/live/5"));
    const BLRoom room = BLRoomAnswer::taken(held, answered);
    EXPECT_EQ(room.introduce(), QStringLiteral("新的简介"));
    EXPECT_EQ(room.pushFlow(), QStringLiteral("rtmp://127.0.0.1/live/5"));
    EXPECT_TRUE(room.startNow());
}

TEST(BLRoomAnswer, AnIntroductionAnswerBringsTheIntroductionOnly)
{
    BLRoom held = roomIn(BLRoom::Living);
    held.setPraiseCount(40);
    held.setStartNow(true);
    // Answered with the room as it was before the start.
    BLRoom answered = roomIn(BLRoom::NotStarted, QStringLiteral("新的简介"));
    answered.setTitle(QStringLiteral("别的标题"));
    const BLRoom room = BLRoomAnswer::taken(held, answered, BLRoomAnswer::Introduction);
    EXPECT_EQ(room.introduce(), QStringLiteral("新的简介"));
    EXPECT_EQ(room.roomState(), BLRoom::Living);
    EXPECT_EQ(room.title(), QStringLiteral("夜谈"));
    EXPECT_EQ(room.praiseCount(), 40);
    EXPECT_TRUE(room.startNow());
}

} // namespace
