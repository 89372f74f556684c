// Avatars and covers, each replaced by every upload: the latest upload
// accepted for decoding that decodes is the picture, and an upload answered
// as a success was stored.
#include "devserver/PictureWork.h"
#include "devserver/support/RawLink.h"
#include "devserver/support/SharedServer.h"
#include "support/CraftedPng.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace devservertest;

namespace {

enum class Kind { Avatar, Cover };

// A host's avatar, or the cover of a room of its.
class Target {
public:
    explicit Target(Kind kind) : m_kind(kind)
    {
        SharedServer& server = SharedServer::get();
        m_host = server.makeHost();
        m_roomId = server.createRoom(m_host).value("roomId").toInteger();
    }

    QByteArray upload(const QByteArray& picture, bool close = false) const
    {
        if (m_kind == Kind::Avatar)
            return apiRequest("/user/setUserInfo", m_host.token, {},
                              {{"multipartFile", "head.bin", "image/jpeg", picture}}, close);
        return apiRequest("/room/update", m_host.token, {{"roomId", text(m_roomId)}},
                          {{"backPic", "cover.bin", "image/jpeg", picture}}, close);
    }

    // An upload of the same user that is no avatar and no cover.
    QByteArray otherUpload(const QList<QByteArray>& pictures) const
    {
        QList<FilePart> parts;
        for (const QByteArray& picture : pictures)
            parts.append({"picFiles", "board.bin", "image/jpeg", picture});
        return apiRequest("/room/uploadBackgroundPics", m_host.token, {{"roomId", text(m_roomId)}}, parts);
    }

    // The picture's address in an answer's body.
    QString in(const QJsonObject& body) const
    {
        return body.value(m_kind == Kind::Avatar ? "headPortraitUrl" : "backPic").toString();
    }

    QString shown() const
    {
        if (m_kind == Kind::Avatar)
            return in(api().post("/user/queryUserInfo", {{"uid", text(m_host.uid)}}, m_host.token).object());
        return in(api().get("/room/queryById", {{"roomId", text(m_roomId)}}, m_host.token).object());
    }

private:
    Kind m_kind;
    Session m_host;
    qint64 m_roomId = 0;
};

struct Answered {
    int code = 0;
    QJsonObject body;
};

// The answers of a link, in the order of its requests.
QList<Answered> answersOf(const QByteArray& received)
{
    QList<Answered> answers;
    qsizetype at = 0;
    while (at < received.size()) {
        const qsizetype headEnd = received.indexOf("\r\n\r\n", at);
        if (headEnd < 0)
            break;
        const QByteArray head = received.mid(at, headEnd - at).toLower();
        const qsizetype length = head.indexOf("content-length:");
        if (length < 0)
            break;
        const qsizetype bodySize = head.mid(length + 15, head.indexOf('\r', length) - length - 15).trimmed().toLongLong();
        const QJsonObject envelope = QJsonDocument::fromJson(received.mid(headEnd + 4, bodySize)).object();
        answers.append({envelope.value("h").toObject().value("code").toInt(), envelope.value("b").toObject()});
        at = headEnd + 4 + bodySize;
    }
    return answers;
}

enum class Picture { Slow, Quick, NoPicture, TooLarge, Broken };

QByteArray bytesOf(Picture picture)
{
    switch (picture) {
    case Picture::Slow: // every decode walks all of its pixels many times over
        return slowJpeg();
    case Picture::Quick:
        return pngBytes(16, 3);
    case Picture::NoPicture:
        return QByteArray("no picture at all");
    case Picture::TooLarge:
        return bltest::craftedPng(8000, 8000);
    case Picture::Broken:
        return pngBytes(64, 3).left(pngBytes(64, 3).size() / 2);
    }
    return {};
}

struct Race {
    const char* name;
    int othersBefore; // of the same user, so that the first waits behind them
    Picture first;    // accepted
    Picture second;
    int secondCode;
    bool secondWins;
};

constexpr int kFillTheQueue = devserver::PictureWork::kMaxUploadsPerUser - 1;

const Race kRaces[] = {
    {"ThenOneThatIsNoPicture", 0, Picture::Slow, Picture::NoPicture, 415, false},
    {"ThenOneTooLargeByItsHeader", 0, Picture::Slow, Picture::TooLarge, 413, false},
    {"ThenOneRefusedAsTheUsersQueueIsFull", kFillTheQueue, Picture::Quick, Picture::Quick, 429, false},
    {"ThenOneThatFailsToDecode", 0, Picture::Slow, Picture::Broken, 415, false},
    {"ThenOneDecodedBeforeIt", 0, Picture::Slow, Picture::Quick, 200, true},
    {"ThenOneDecodedAfterIt", 0, Picture::Quick, Picture::Slow, 200, true},
};

void PrintTo(const Race& race, std::ostream* out)
{
    *out << race.name;
}

class LatestPicture : public ::testing::TestWithParam<std::tuple<Kind, Race>> {};

// The first upload is accepted; the second comes on the same link while
// the first decodes, or waits behind the user's other uploads, sent before
// it where the case wants them. The answers come in the requests' order.
TEST_P(LatestPicture, IsTheLatestAcceptedUploadThatDecodes)
{
    const auto& [kind, race] = GetParam();
    const Target target(kind);
    QByteArray requests;
    for (int i = 0; i < race.othersBefore; ++i)
        requests += target.otherUpload(QList<QByteArray>(4, bytesOf(Picture::Slow)));
    requests += target.upload(bytesOf(race.first)) + target.upload(bytesOf(race.second), true);
    RawLink link(api().base());
    link.send(requests);
    ASSERT_TRUE(link.waitClosed(60000));
    const QList<Answered> answers = answersOf(link.received());
    ASSERT_EQ(answers.size(), race.othersBefore + 2) << link.received().toStdString();
    const Answered& first = answers.at(race.othersBefore);
    const Answered& second = answers.last();
    ASSERT_EQ(first.code, 200) << link.received().toStdString();
    ASSERT_EQ(second.code, race.secondCode) << link.received().toStdString();
    const Answered& winner = race.secondWins ? second : first;
    EXPECT_FALSE(target.in(winner.body).isEmpty());
    EXPECT_EQ(target.shown(), target.in(winner.body)) << "the answer of success names what is stored";
}

INSTANTIATE_TEST_SUITE_P(
    Uploads, LatestPicture, ::testing::Combine(::testing::Values(Kind::Avatar, Kind::Cover), ::testing::ValuesIn(kRaces)),
    [](const ::testing::TestParamInfo<std::tuple<Kind, Race>>& info) {
        return std::string(std::get<0>(info.param) == Kind::Avatar ? "Avatar" : "Cover")
            + std::get<1>(info.param).name;
    });

} // namespace
