// A decode's time is bounded as its memory is: a picture that keeps a
// decoder busy past --max-picture-seconds is refused as too complex, a
// board picture just as an avatar, before anything is kept; honest
// pictures are kept (board pictures as they came, since the board and the
// listeners' pages show them at full size).
#include "devserver/support/ApiClient.h"
#include "devserver/support/DevServerProcess.h"
#include "support/CraftedJpeg.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

using namespace devservertest;

namespace {

// A small photo led by empty APP1 markers (FF E1 00 02) up to about `bytes`:
// libjpeg keeps every marker it saves in a list it walks to the end for
// each new one, so its header alone takes seconds to read.
QByteArray jpegLedByEmptyMarkers(int bytes)
{
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    QByteArray markers;
    for (int i = 0; i < bytes / 4; ++i)
        markers += QByteArray("\xff\xe1\x00\x02", 4);
    return bltest::jpegOf(photo, false).insert(2, markers);
}

struct Row {
    const char* name;
    QByteArray picture;
    int code;
    const char* refusal; // the message of a refusal
};

struct Upload {
    const char* name;
    const char* path;
    const char* field;
    bool withRoom;
};

class PictureDecodeTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start(DevServerProcess::defaultArguments() + QStringList{"--max-picture-seconds", "1"}));
        m_api = std::make_unique<ApiClient>(m_server.baseUrl());
        const Answer login = m_api->login("13800000001", DevServerProcess::kSmsCode);
        m_host = login.header("x-auth-token");
        const Fields room{{"uid", QString::number(login.object().value("id").toInteger())},
                          {"title", "t"},
                          {"introduce", "i"},
                          {"price", "0"},
                          {"liveStartTime", "-1"}};
        m_roomId = m_api->post("/room/create", room, m_host).object().value("roomId").toInteger();
        ASSERT_GT(m_roomId, 0);
    }

    void TearDown() override { EXPECT_EQ(m_server.stop(), 0); }

    Answer send(const Upload& upload, const QByteArray& picture)
    {
        const Fields fields = upload.withRoom ? Fields{{"roomId", QString::number(m_roomId)}} : Fields{};
        return m_api->upload(upload.path, fields, {{upload.field, "picture.jpg", "image/jpeg", picture}}, m_host);
    }

    int storedFiles() const { return int(QDir(m_server.dataDir() + "/files").entryList(QDir::Files).size()); }

    DevServerProcess m_server;
    std::unique_ptr<ApiClient> m_api;
    QByteArray m_host;
    qint64 m_roomId = 0;
};

} // namespace

TEST_F(PictureDecodeTime, APictureThatKeepsADecoderBusyIsRefusedAsABoardPictureAsAnAvatarIs)
{
    const Row rows[] = {
        {"a JPEG led by 40,000 empty APP1 markers", jpegLedByEmptyMarkers(160 * 1024), 413,
         "图片过于复杂，请换一张图片"},
        {"an honest photo", jpegBytes(64, 5), 200, nullptr},
    };
    const Upload uploads[] = {
        {"avatar", "/user/setUserInfo", "multipartFile", false},
        {"board picture", "/room/uploadBackgroundPics", "picFiles", true},
    };
    for (const Row& row : rows) {
        for (const Upload& upload : uploads) {
            SCOPED_TRACE(std::string(row.name) + " as " + upload.name);
            const int filesBefore = storedFiles();
            const Answer answer = send(upload, row.picture);
            EXPECT_EQ(answer.code, row.code) << answer.raw.toStdString();
            if (row.refusal) {
                EXPECT_EQ(answer.msg, QString::fromUtf8(row.refusal));
                EXPECT_EQ(storedFiles(), filesBefore) << "nothing kept";
                continue;
            }
            if (QByteArray(upload.field) == "picFiles") {
                const QString address = answer.list("picUrls").first().toString();
                EXPECT_EQ(m_api->get(address.mid(address.indexOf("/files/"))).raw, row.picture) << "kept as it came";
            }
        }
    }
}
