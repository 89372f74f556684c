// Stored files over HTTP.
#include "devserver/support/SharedServer.h"

#include <gtest/gtest.h>

using namespace devservertest;

namespace {

// A stored picture's path ("/files/NAME") and bytes.
std::pair<QString, QByteArray> storedPicture()
{
    // Signs up a fresh user, uploads a PNG as that user's avatar through setUserInfo, then fetches
    // the path that the answer's headPortraitUrl names. The pair returned holds the served bytes,
    // not the uploaded ones, so later byte-for-byte checks compare against what the service
    // actually keeps.
    SharedServer& server = SharedServer::get();
    const Session user = server.signUp();
    const QByteArray bytes = pngBytes(40, 81);
    const Answer updated = server.api().upload("/user/setUserInfo", {}, {{"multipartFile", "head.png", "image/png", bytes}}, user.token);
    // Only the path of the URL is kept, so the fetch goes through the test's own client whatever
    // host the answer names.
    const QString path = QUrl(updated.object().value("headPortraitUrl").toString()).path();
    // The avatar is kept re-encoded: the same pixels, the service's bytes.
    const QByteArray stored = server.api().get(path).raw;
    EXPECT_EQ(pixelsOf(stored), pixelsOf(bytes));
    return {path, stored};
}

} // namespace

TEST(Files, ServeWholeFilesAndByteRanges)
{
    ApiClient& api = SharedServer::get().api();
    const auto [path, bytes] = storedPicture();
    const Answer whole = api.get(path);
    EXPECT_EQ(whole.http, 200);
    EXPECT_EQ(whole.raw, bytes);
    EXPECT_EQ(whole.header("content-type"), "image/png");

    // Ranges are inclusive: bytes=0-9 gives 10 bytes with status 206, and content-range ends with
    // the whole size, for example "bytes 0-9/N".
    const Answer head = api.send("GET", path, {}, {}, {}, {{"Range", "bytes=0-9"}});
    EXPECT_EQ(head.http, 206);
    EXPECT_EQ(head.raw, bytes.left(10));
    EXPECT_EQ(head.header("content-range"), "bytes 0-9/" + QByteArray::number(bytes.size()));
    // A suffix range with no start asks for the last 5 bytes.
    const Answer tail = api.send("GET", path, {}, {}, {}, {{"Range", "bytes=-5"}});
    EXPECT_EQ(tail.raw, bytes.right(5));
    // An open end runs from offset 10 to the last byte.
    const Answer rest = api.send("GET", path, {}, {}, {}, {{"Range", "bytes=10-"}});
    EXPECT_EQ(rest.raw, bytes.mid(10));
    // A start past the end of the file is refused with 416, and so is a list of two ranges.
    EXPECT_EQ(api.send("GET", path, {}, {}, {}, {{"Range", "bytes=999999-"}}).http, 416);
    EXPECT_EQ(api.send("GET", path, {}, {}, {}, {{"Range", "bytes=0-1,4-5"}}).http, 416);
}

TEST(Files, AnythingButAStoredNameIsNotFound)
{
    ApiClient& api = SharedServer::get().api();
    // Each path is refused with 404 both as the HTTP status and as the envelope code. This covers
    // an existing server file outside the stored names, an empty name, an encoded "../" and a name
    // that only looks like a stored one.
    for (const char* path : {"/files/devserver.sqlite", "/files/", "/files/..%2Fdevserver.sqlite",
                             "/files/0000000000000000000000000000000000000000000000000000000000000000.png"}) {
        const Answer answer = api.get(path);
        EXPECT_EQ(answer.http, 404) << path;
        EXPECT_EQ(answer.code, 404) << path;
    }
    // A raw "../" is not required to give 404, only not to serve the file, and the answer must
    // still carry the service's envelope.
    const Answer climbing = api.send("GET", "/files/../devserver.sqlite", {}, {});
    EXPECT_NE(climbing.http, 200);
    EXPECT_TRUE(climbing.hasEnvelope());
}

TEST(Files, AUsersIdServesItsOwnAvatarAndNothingWithoutOne)
{
    SharedServer& server = SharedServer::get();
    const Session user = server.signUp();
    // A user's numeric uid plus ".png" names that user's avatar, and it is 404 until an avatar is
    // uploaded.
    const QString byId = QStringLiteral("/files/%1.png").arg(user.uid);
    EXPECT_EQ(server.api().get(byId).http, 404) << "no avatar yet";

    const QByteArray bytes = pngBytes(30, 31);
    server.api().upload("/user/setUserInfo", {}, {{"multipartFile", "head.png", "image/png", bytes}}, user.token);
    const Answer avatar = server.api().get(byId);
    EXPECT_EQ(avatar.http, 200);
    EXPECT_EQ(pixelsOf(avatar.raw), pixelsOf(bytes));
    EXPECT_EQ(avatar.header("content-type"), "image/png");
    // An unknown id, a negative id, another extension and an id too long for 64 bits are each 404.
    for (const char* path : {"/files/999999999.png", "/files/-1.png", "/files/1.jpg", "/files/12345678901234567890.png"})
        EXPECT_EQ(server.api().get(path).http, 404) << path;
}

TEST(Files, AreReadOnly)
{
    const auto stored = storedPicture();
    // A POST to a stored file is answered 405, and the file reads back unchanged afterwards.
    const Answer answer = SharedServer::get().api().send("POST", stored.first, "x", "application/octet-stream");
    EXPECT_EQ(answer.http, 405);
    EXPECT_EQ(SharedServer::get().api().get(stored.first).raw, stored.second);
}
