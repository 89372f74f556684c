// bmpeer's own pieces: its command line and its standard-input commands.
#include "tools/bmpeer/PeerCommand.h"
#include "tools/bmpeer/PeerOptions.h"

#include <gtest/gtest.h>

using namespace bmpeer;

namespace {

TEST(PeerCommandParse, ReadsEachCommandAndRefusesMalformedOnes)
{
    // The trailing newline is stripped, and the rest of the line after the keyword is kept as the
    // text, inner space included.
    const PeerCommand say = PeerCommand::parse(QStringLiteral("say 大家 好\n"));
    EXPECT_EQ(say.kind, PeerCommand::Kind::Say);
    EXPECT_EQ(say.text, QStringLiteral("大家 好"));

    const PeerCommand burst = PeerCommand::parse(QStringLiteral("burst 100 5"));
    EXPECT_EQ(burst.kind, PeerCommand::Kind::Burst);
    EXPECT_EQ(burst.count, 100);
    EXPECT_EQ(burst.intervalMs, 5);

    // The message content is parsed as JSON, so the test can reach into it as an object.
    const PeerCommand gift = PeerCommand::parse(QStringLiteral(R"(message 220 {"name":"鲜花","price":1})"));
    EXPECT_EQ(gift.kind, PeerCommand::Kind::Message);
    EXPECT_EQ(gift.type, 220);
    ASSERT_TRUE(gift.content);
    EXPECT_EQ(gift.content->toObject().value("price").toInt(), 1);

    // send keeps its argument as raw bytes, so unlike message it accepts text that is not valid
    // JSON.
    const PeerCommand raw = PeerCommand::parse(QStringLiteral("send {not json"));
    EXPECT_EQ(raw.kind, PeerCommand::Kind::Send);
    EXPECT_EQ(raw.raw, QByteArray("{not json"));

    // A picture path may contain spaces; only the trailing newline is removed.
    const PeerCommand picture = PeerCommand::parse(QStringLiteral("picture /tmp/a picture.png\n"));
    EXPECT_EQ(picture.kind, PeerCommand::Kind::Picture);
    EXPECT_EQ(picture.text, QStringLiteral("/tmp/a picture.png"));

    EXPECT_EQ(PeerCommand::parse(QStringLiteral("leave")).kind, PeerCommand::Kind::Leave);

    // Each string lacks an argument, has a zero, non-numeric or negative number, has broken JSON
    // or a blank path, has extra words after leave, or uses an unknown keyword. Streaming the
    // string into the failure names the case that was not refused.
    for (const char* bad : {"", "say", "burst", "burst 0", "burst x", "burst 5 -1", "message", "message x",
                            "message 200 {broken", "send", "picture", "picture  ", "leave now", "dance"})
        EXPECT_EQ(PeerCommand::parse(QString::fromLatin1(bad)).kind, PeerCommand::Kind::Invalid) << bad;
}

// Puts the program name and the options every run needs in front, so each case only lists the
// arguments it changes.
QStringList withBase(const QStringList& extra)
{
    return QStringList{"bmpeer", "--api", "http://127.0.0.1:8080/api/", "--mobile", "13800000001", "--code", "1234"} + extra;
}

TEST(PeerOptionsParse, ReadsAFullHostRun)
{
    QString error;
    // A host run with every optional setting given, where --seconds takes a fraction.
    const auto options = PeerOptions::parse(
        withBase({"--host", "12", "--say", "hi", "--tone", "1000", "--record", "/tmp/x.wav", "--relay", "--seconds", "2.5"}),
        &error);
    ASSERT_TRUE(options) << error.toStdString();
    EXPECT_TRUE(options->isHost());
    EXPECT_EQ(options->roomId, 12);
    EXPECT_EQ(options->say, QStringLiteral("hi"));
    EXPECT_EQ(options->toneHz, 1000.0);
    EXPECT_EQ(options->recordPath, QStringLiteral("/tmp/x.wav"));
    EXPECT_TRUE(options->relay);
    EXPECT_EQ(options->seconds, 2.5);
}

TEST(PeerOptionsParse, RefusesRunsThatCannotWork)
{
    // Each list must be refused. Compared with withBase, they differ by a different API host, a
    // missing --api, neither --host nor --listen, both of them, room 0, --relay on a listener,
    // both --tone and --wav, a tone of 30000, negative seconds, a stray argument, and a shorter
    // mobile or code.
    const QList<QStringList> cases = {
        {"bmpeer", "--api", "http://10.0.0.1/api/", "--mobile", "13800000001", "--code", "1234", "--listen", "1"},
        {"bmpeer", "--mobile", "13800000001", "--code", "1234", "--listen", "1"},
        withBase({}),
        withBase({"--host", "1", "--listen", "1"}),
        withBase({"--listen", "0"}),
        withBase({"--listen", "1", "--relay"}),
        withBase({"--listen", "1", "--tone", "1000", "--wav", "a.wav"}),
        withBase({"--listen", "1", "--tone", "30000"}),
        withBase({"--listen", "1", "--seconds", "-1"}),
        withBase({"--listen", "1", "extra"}),
        {"bmpeer", "--api", "http://127.0.0.1/api/", "--mobile", "1380000", "--code", "1234", "--listen", "1"},
        {"bmpeer", "--api", "http://127.0.0.1/api/", "--mobile", "13800000001", "--code", "12", "--listen", "1"},
    };
    for (const QStringList& arguments : cases) {
        QString error;
        EXPECT_FALSE(PeerOptions::parse(arguments, &error)) << arguments.join(' ').toStdString();
        // A refusal must also fill in the error text, so that a failing run can say why.
        EXPECT_FALSE(error.isEmpty()) << arguments.join(' ').toStdString();
    }
}

} // namespace
