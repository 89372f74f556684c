// What the room screen does with each message of its chat group, by code,
// role and sender, over the messaging fake: the comment list's lines, the
// like count, the start and the end of the live, the host's answer to an
// entry, and what it ignores.
#include "LiveRoomFixture.h"

#include "BLUI/Live/BLLiveStateView.h"
#include "platform/ui/Label.h"
#include "realtime/BLLiveRoomFlow.h"

namespace roomtest {

namespace im = sdk::im;

// Who a case's message comes from: Own means the screen's signed-in user, so its uid follows the
// case's role (see uidOf), while Listener and Host name fixed uids.
enum class From { Own, Listener, Host };
// The uid that uidOf gives for From::Listener.
constexpr qint64 kOtherListenerUid = 9;

// One row of the table below; rows that stop after likes leave ended and started value-initialised
// to false, so "hostSeesAnEntry" expects the room neither ended nor started.
struct ReceiveCase {
    const char* name;
    bool host;     // the screen's role
    From from;
    QByteArray data; // "%1" is the sender's uid; empty: the screen sends `type` itself
    // Read only when data is empty: a comment type goes out through sendText, and any other type
    // through sendMessage.
    qint32 type;
    QStringList lines;
    int likes;     // added to the count by the message
    bool ended;
    bool started;
};

// Prints only the name, so gtest shows a failing parameter by its case name rather than by its
// bytes.
std::ostream& operator<<(std::ostream& out, const ReceiveCase& c)
{
    return out << c.name;
}

class RoomReceiveTest : public RoomTest, public ::testing::WithParamInterface<ReceiveCase> {
protected:
    // Own resolves to kHostUid when the case's host flag is set and to kListenerUid otherwise; the
    // final empty return is reached only for a value outside the enum.
    QString uidOf(From from) const
    {
        switch (from) {
        case From::Own:
            return QString::number(GetParam().host ? kHostUid : kListenerUid);
        case From::Listener:
            return QString::number(kOtherListenerUid);
        case From::Host:
            return QString::number(kHostUid);
        }
        return {};
    }
    // A message of the group as the service hands it over: its sender is
    // the one the service authenticated.
    void deliver(const QString& sender, const QByteArray& data)
    {
        // The receiver is the room id, which addresses the message to the room's chat group.
        im::Message message;
        message.sender = sender;
        message.receiver = QString::number(roomId());
        message.elements.append(im::Element::makeCustom(data));
        Realtime::shared().imClient->deliverIncoming({message});
        arrived();
    }
    // The log listens to the same IM manager as the screen, so once it has
    // the message, the screen has it too.
    void arrived()
    {
        // The fakes are settled first so the message is actually delivered; the wait then holds
        // until the log has grown past m_seen, and m_seen is moved up so the next call waits for a
        // newer message.
        settleFakes();
        bltest::waitUntil([&] { return messages->raw.size() > m_seen; });
        bltest::processEvents();
        m_seen = messages->raw.size();
    }
    // How many log messages are already accounted for; arrived waits for the log to grow beyond
    // it.
    qsizetype m_seen = 0;
    // The content text of every message in the comment list, in list order; the test compares only
    // the lines appended after its snapshot.
    QStringList lines() const
    {
        QStringList list;
        for (const BLMessage& message : m_screen->comments().messageArray())
            list << message.contentText;
        return list;
    }
};

TEST_P(RoomReceiveTest, EachCodeActsAsTheRoleAndSenderAsk)
{
    const ReceiveCase c = GetParam();
    // A listener's cases keep a Peer for the whole test; the dismissal test below shows that
    // dropping one closes a listener's screen.
    std::optional<Peer> peer;
    if (!c.host)
        peer.emplace();
    signIn(c.host ? kHostUid : kListenerUid);
    // The host opens a room already on air and a listener opens one not started, so a 105 from the
    // host can be seen to switch it to Living.
    auto* screen = open(room(c.host ? BLRoom::Living : BLRoom::NotStarted, false));
    settle(600ms);
    // After holdBackALine the list does not show every line until something marks it (the toast
    // test below relies on this), so the later expectation proves this message marked the list.
    holdBackALine();
    const QStringList before = lines();
    const qint64 likesBefore = screen->likeNumber();
    // Reset after setup so that arrived waits for this case's own message and not one sent while
    // the room opened.
    m_seen = messages->raw.size();

    if (c.data.isEmpty()) {
        if (c.type == BLRoomMessageTypeComment)
            screen->sendText(QStringLiteral("自己的话"));
        else
            screen->sendMessage(c.type);
        // The sender is drained before waiting, so the own message has left and its echo can reach
        // the log.
        screen->flow()->sender().waitIdle();
        arrived();
    } else {
        // Every "%1" becomes the sender's uid, e.g. for From::Listener {"t":"101","u":"%1"}
        // becomes {"t":"101","u":"9"}; in "claimsAnotherSender" the claimed "u" stays 12345 while
        // the real sender is 9.
        deliver(uidOf(c.from), QString::fromUtf8(c.data).arg(uidOf(c.from)).toUtf8());
    }
    // Ending leaves the audio room first; the screen closes down once the
    // exit is answered, a turn or more of the event loop later.
    if (c.ended)
        bltest::waitUntil([&] { return !m_screen || m_screen->isClosedDown(); });
    // The screen object can be gone by now, so the test fails here rather than dereferencing it.
    if (!m_screen)
        return ADD_FAILURE() << "the screen went";
    if (!screen->isClosedDown()) {
        // The state tick is called directly instead of waiting for its timer, and only while the
        // screen is still open.
        screen->timeToCheakState();
        EXPECT_TRUE(listShowsEveryLine()) << "every message marks the list";
    }
    if (c.ended)
        bltest::waitUntil([&] { return screen->isClosedDown(); });

    // Only lines appended after the snapshot count, e.g. "hostSeesAComment" must add exactly
    // {"你好"}, and "commentNotAText" adds nothing.
    EXPECT_EQ(lines().mid(before.size()), c.lines);
    // A delta and not a total: others' 210 and 211 add 1 each, while own echoes add 0, even
    // "ownFirstLikeListedNotCounted", which still lists its line.
    EXPECT_EQ(screen->likeNumber() - likesBefore, c.likes);
    // A listener's end waits for the service's figures first.
    if (c.ended)
        bltest::waitUntil([&] { return !m_screen || screen->isClosedDown(); });
    // Compared both ways, so every case that does not end checks that the screen stayed open.
    EXPECT_EQ(screen->isClosedDown(), c.ended);
    // Only a listener's room can be started by a message, since the host's opens already Living.
    if (!c.host) {
        EXPECT_EQ(screen->room().roomState() == BLRoom::Living, c.started);
    }
}

// A comment from whichever sender the case names, with "%1" standing in the "u" field; "n" and "c"
// give the name and text.
const QByteArray kComment = R"({"t": "200", "u": "%1", "n": "小明", "a": "", "c": "你好"})";

// Each case is named by its name field, so names must stay unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    CodesRolesAndSenders, RoomReceiveTest,
    ::testing::Values(
        ReceiveCase{"hostSeesAnEntry", true, From::Listener, R"({"t":"101","u":"%1"})", 0, {"进入直播间"}, 0},
        ReceiveCase{"listenerSeesAnEntry", false, From::Listener, R"({"t":"101","u":"%1"})", 0, {"进入直播间"}, 0},
        ReceiveCase{"listenerSeesItsOwnEntry", false, From::Own, {}, BLRoomMessageTypeEnterRoom, {"进入直播间"}, 0},
        ReceiveCase{"hostSeesAComment", true, From::Listener, kComment, 0, {"你好"}, 0},
        ReceiveCase{"listenerSeesTheHostsComment", false, From::Host, kComment, 0, {"你好"}, 0},
        ReceiveCase{"ownCommentComesBack", false, From::Own, {}, BLRoomMessageTypeComment, {"自己的话"}, 0},
        ReceiveCase{"typeAsANumber", true, From::Listener, R"({"t": 200, "u": "%1", "c": "数字"})", 0, {"数字"}, 0},
        ReceiveCase{"uidAsANumber", true, From::Listener, R"({"t": "200", "u": %1, "c": "数字"})", 0, {"数字"}, 0},
        ReceiveCase{"commentNotAText", true, From::Listener, R"({"t":"200","u":"%1","c":{"x":1}})", 0, {}, 0},
        ReceiveCase{"commentWithoutContent", true, From::Listener, R"({"t":"200","u":"%1"})", 0, {}, 0},
        ReceiveCase{"othersLikeCounts", true, From::Listener, R"({"t":"210","u":"%1"})", 0, {}, 1},
        ReceiveCase{"hostsOwnLikeEcho", true, From::Own, {}, BLRoomMessageTypeLike, {}, 0},
        ReceiveCase{"othersFirstLike", false, From::Listener, R"({"t":"211","u":"%1"})", 0, {"我给播主点个赞！"}, 1},
        ReceiveCase{"ownFirstLikeListedNotCounted", false, From::Own, {}, BLRoomMessageTypeFirstLike,
                    {"我给播主点个赞！"}, 0},
        ReceiveCase{"follow", true, From::Listener, R"({"t":"230","u":"%1"})", 0, {"我关注了播主"}, 0},
        ReceiveCase{"hostNotice", false, From::Host, R"({"t":"511","u":"%1"})", 0, {}, 0},
        ReceiveCase{"unknownCode", false, From::Host, R"({"t":"999","u":"%1","c":"x"})", 0, {}, 0},
        ReceiveCase{"noCode", false, From::Host, R"({"u":"%1","c":"x"})", 0, {}, 0},
        ReceiveCase{"notAnObject", true, From::Listener, R"(["200"])", 0, {}, 0},
        ReceiveCase{"notJson", true, From::Listener, "hello %1", 0, {}, 0},
        ReceiveCase{"claimsAnotherSender", true, From::Listener,
                    R"({"t": "200", "u": "12345", "n": "冒名%1", "c": "假话"})", 0, {}, 0},
        ReceiveCase{"hostStartsTheLive", false, From::Host, R"({"t":"105","u":"%1"})", 0, {}, 0, false, true},
        ReceiveCase{"listenerCannotStartIt", false, From::Listener, R"({"t":"105","u":"%1"})", 0, {}, 0},
        ReceiveCase{"hostIgnoresItsOwnStart", true, From::Own, {}, BLRoomMessageTypeLiveStarted, {}, 0},
        ReceiveCase{"hostEndsTheRoom", false, From::Host, R"({"t":"103","u":"%1"})", 0, {}, 0, true},
        ReceiveCase{"hostsOwnEndLeavesTheRooms", true, From::Own, {}, BLRoomMessageTypeEndRoom, {}, 0, true},
        ReceiveCase{"listenerCannotEndIt", true, From::Listener, R"({"t":"103","u":"%1"})", 0, {}, 0},
        ReceiveCase{"listenerCannotShowAPicture", false, From::Listener,
                    R"({"t":"300","u":"%1","c":{"imageUrl":"http://x/a.png"}})", 0, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A listener's waiting room shows the start time until the host's 105 arrives; after that the room
// is Living, the label is removed, the title reads on air and the audio room is entered.
TEST_F(RoomTest, TheListenersStartOn105DropsTheStartTimeAndShowsTheLiveOnAir)
{
    Peer peer;
    signIn(kListenerUid);
    auto* screen = open(room(BLRoom::NotStarted, false));
    ASSERT_TRUE(h->child<QWidget>(QStringLiteral("statrTimeLabel")));
    peer.send(BLRoomMessageTypeLiveStarted);
    settle();
    EXPECT_EQ(screen->room().roomState(), BLRoom::Living);
    EXPECT_FALSE(h->child<QWidget>(QStringLiteral("statrTimeLabel")));
    EXPECT_EQ(h->child<platform::Label>(QStringLiteral("titleLabel"))->text(), QStringLiteral("直播中"));
    EXPECT_TRUE(screen->flow()->audioEntered());
}

TEST_F(RoomTest, AnEntryIsAnsweredWithTheHostsLastPictureOnlyOnceItShowedOne)
{
    signIn(kHostUid);
    auto* screen = open(room(BLRoom::Living, false));
    settle();
    auto entered = [&] {
        im::Message message;
        message.sender = QString::number(kListenerUid);
        message.receiver = QString::number(roomId());
        message.elements.append(im::Element::makeCustom(
            BLRoomMessage::build(BLRoomMessageTypeEnterRoom, {QString::number(kListenerUid), {}, {}})));
        Realtime::shared().imClient->deliverIncoming({message});
        settle();
    };
    // Before any picture is shown, an entry draws no 300 answer at all.
    entered();
    EXPECT_EQ(messages->countAfterWaiting("300", 0), 0) << "no picture shown yet";

    screen->setBackImageUrl(QStringLiteral("http://127.0.0.1/p/1.png"));
    entered();
    entered();
    EXPECT_EQ(messages->countAfterWaiting("300", 2), 2) << "each entry is answered once";
    // The newest message in the log is the last answer; its "c" object carries the picture's
    // address.
    const QJsonObject answer = QJsonDocument::fromJson(messages->raw.last()).object();
    EXPECT_EQ(answer.value("c").toObject().value("imageUrl").toString(), QStringLiteral("http://127.0.0.1/p/1.png"));
}

// A plain text element is shown as a toast prefixed "收到:", adds no comment line and leaves the
// list unmarked until the one-second tick; a group-created system event then marks the list
// without closing the screen.
TEST_F(RoomTest, ATextMessageIsToastedWithoutALineAndAGroupEventOnlyMarksTheList)
{
    Peer peer;
    signIn(kListenerUid);
    auto* screen = open(room(BLRoom::NotStarted, false));
    settle();
    holdBackALine();
    const qsizetype lines = screen->comments().messageArray().size();

    im::Message text;
    text.sender = QString::number(kHostUid);
    text.receiver = QString::number(roomId());
    text.elements.append(im::Element::makeText(QStringLiteral("大家好")));
    Realtime::shared().imClient->deliverIncoming({text});
    settleFakes();
    bltest::waitUntil([&] { return !hud.lastToast().isEmpty(); });
    EXPECT_EQ(hud.lastToast(), QStringLiteral("收到:大家好"));
    EXPECT_EQ(screen->comments().messageArray().size(), lines);
    EXPECT_FALSE(listShowsEveryLine());

    settle(1000ms);
    EXPECT_TRUE(listShowsEveryLine()) << "the tick reloaded the list";
    holdBackALine();
    im::Message event;
    event.sender = QString::number(kHostUid);
    // A system conversation carrying a group-created element for this room's id, with no receiver
    // set.
    event.conversationType = im::ConversationType::System;
    event.elements.append(im::Element::makeGroupSystem(im::groupsystem::kGroupCreated, QString::number(roomId())));
    Realtime::shared().imClient->deliverIncoming({event});
    settleFakes();
    settle(1000ms);
    EXPECT_TRUE(listShowsEveryLine()) << "the group event marked the list";
    EXPECT_FALSE(screen->isClosedDown());
}

TEST_F(RoomTest, TheDismissalOfTheChatGroupEndsTheRoomForAListener)
{
    std::optional<Peer> peer(std::in_place);
    signIn(kListenerUid);
    auto* screen = open(room(BLRoom::NotStarted, false));
    settle();
    // Dropping the Peer is what the test name calls dismissing the chat group; the listener's
    // screen must close down in response.
    peer.reset();
    settle();
    EXPECT_TRUE(screen->isClosedDown());
}

} // namespace roomtest
