// The configuration answer and the feed header.
#include "devserver/support/SharedServer.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace devservertest;

// The picture base is built from the address this server answers on, followed by /files/.
TEST(Config, ThePictureBaseIsThisServersFileFolder)
{
    ApiClient& api = SharedServer::get().api();
    const Answer answer = api.post("/configuration/query");
    ASSERT_EQ(answer.code, 200);
    EXPECT_EQ(answer.object().value("picturePath").toString(), api.base().toString() + "/files/");
}

TEST(Config, TheHeaderCarriesBannersOfEachKindAndTheCounts)
{
    SharedServer& server = SharedServer::get();
    ApiClient& api = server.api();
    const Answer answer = api.get("/room/homepage");
    ASSERT_EQ(answer.code, 200);
    const QJsonArray banners = answer.list("advInfoList");
    // There must be exactly three banners, each with a picture under /files/ that can be fetched.
    ASSERT_EQ(banners.size(), 3);
    const QString base = api.base().toString();
    for (const QJsonValue& value : banners) {
        const QJsonObject banner = value.toObject();
        EXPECT_TRUE(banner.value("picUrl").toString().startsWith(base + "/files/"));
        EXPECT_EQ(api.get(QUrl(banner.value("picUrl").toString()).path()).http, 200);
        // Type 1 carries JSON params naming a room, type 2 an HTML page served by this server, and
        // type 3 JSON params naming a user. Any other type fails the test.
        switch (banner.value("linkType").toInt()) {
        case 1:
            EXPECT_GT(QJsonDocument::fromJson(banner.value("params").toString().toUtf8()).object().value("roomId").toInteger(), 0);
            break;
        case 2: {
            const QString link = banner.value("link").toString();
            EXPECT_TRUE(link.startsWith(base + "/")) << "web pages are served here";
            const Answer page = api.get(QUrl(link).path());
            EXPECT_EQ(page.http, 200);
            EXPECT_TRUE(page.header("content-type").startsWith("text/html"));
            break;
        }
        case 3:
            EXPECT_GT(QJsonDocument::fromJson(banner.value("params").toString().toUtf8()).object().value("uid").toInteger(), 0);
            break;
        default:
            ADD_FAILURE() << "unexpected link type";
        }
    }
    // The counts are compared with live queries, so they stay right whatever earlier tests on the
    // shared server have added.
    EXPECT_EQ(answer.object().value("liveHostCount").toInteger(), server.databaseInteger("SELECT COUNT(*) FROM users WHERE is_anchor = 1"));
    EXPECT_EQ(answer.object().value("previewLiveCount").toInteger(),
              server.databaseInteger("SELECT COUNT(*) FROM rooms WHERE hidden = 0 AND status = 1"));
}
