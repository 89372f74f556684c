// A session is found for as long as it lives, however often it is asked
// for, and not once it is revoked, expired or replaced in the database.
#include "devserver/Database.h"
#include "devserver/Sessions.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Each test gets a fresh SQLite file in its own temporary folder, with the schema, one user and a
// Sessions built over the database. Members are destroyed in reverse order, so sessions goes
// before db and db before folder.
struct SessionsFixture : ::testing::Test {
    QTemporaryDir folder;
    devserver::Database db;
    std::unique_ptr<devserver::Sessions> sessions;
    qint64 uid = 0;

    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(db.open(folder.filePath("db.sqlite"), &error)) << error.toStdString();
        db.createSchema();
        // The user's id must be nonzero, since userFor answers 0 for any token it does not find.
        uid = db.exec("INSERT INTO users(created_ms) VALUES(0)").lastInsertId;
        sessions = std::make_unique<devserver::Sessions>(db);
    }
};

} // namespace

TEST_F(SessionsFixture, ALiveSessionIsFoundAgainAndAnEndedOneIsNot)
{
    struct Case {
        const char* name;
        std::function<void(devserver::Sessions&, const QByteArray&)> end;
    };
    const Case cases[] = {
        {"revoked", [](devserver::Sessions& s, const QByteArray& token) { s.revoke(token); }},
        {"expired", [](devserver::Sessions& s, const QByteArray& token) { s.expire(token); }},
        {"made to expire in the database",
         [this](devserver::Sessions&, const QByteArray& token) {
             // Rows are keyed by the token's digest, not the token itself, so the test hashes it
             // the same way. An expires_ms of 1 lies in the past.
             db.exec("UPDATE sessions SET expires_ms = 1 WHERE token_hash = ?",
                     {QString::fromLatin1(devserver::Sessions::digest(token))});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray token = sessions->issue(uid);
        // A second token for the same user shows that ending one session leaves the other alive.
        const QByteArray other = sessions->issue(uid);
        EXPECT_EQ(sessions->userFor(token), uid);
        // Asked twice to show that a lookup does not use up the session.
        EXPECT_EQ(sessions->userFor(token), uid);
        EXPECT_EQ(sessions->userFor(other), uid);
        c.end(*sessions, token);
        EXPECT_EQ(sessions->userFor(token), 0);
        EXPECT_EQ(sessions->userFor(other), uid);
    }
    EXPECT_EQ(sessions->userFor("never issued"), 0);
    // Neither a never-issued token nor an empty one finds a user.
    EXPECT_EQ(sessions->userFor(""), 0);
}
