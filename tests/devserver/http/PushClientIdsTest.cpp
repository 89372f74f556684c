// The push hub's client ids: a full table never refuses a new device; it
// forgets an id that is not online, those that never came back first.
#include "devserver/PushClientIds.h"

#include <gtest/gtest.h>

#include <QSet>

using devserver::PushClientIds;

TEST(PushClientIds, AFullTableForgetsIdsThatNeverCameBackFirstAndNeverOnlineOnes)
{
    PushClientIds ids(3);
    QSet<QString> online;
    const auto isOnline = [&](const QString& id) { return online.contains(id); };
    const PushClientIds::Granted device = ids.signIn({}, {}, isOnline);
    const PushClientIds::Granted once = ids.signIn({}, {}, isOnline);
    const PushClientIds::Granted connected = ids.signIn({}, {}, isOnline);
    online.insert(connected.id);
    // The device comes back with its secret and keeps its id.
    EXPECT_EQ(ids.signIn(device.id, device.secret, isOnline).id, device.id);
    EXPECT_NE(ids.signIn(device.id, QStringLiteral("guess"), isOnline).forgotten, device.id)
        << "a wrong secret gets a fresh id, and the kept one stays";

    // That fresh id took the place of `once`; the flood goes on.
    EXPECT_FALSE(ids.contains(once.id));
    for (int i = 0; i < 100; ++i) {
        const PushClientIds::Granted flood = ids.signIn({}, {}, isOnline);
        ASSERT_FALSE(flood.id.isEmpty());
        ASSERT_FALSE(flood.forgotten.isEmpty()) << "room is made";
    }
    EXPECT_EQ(ids.size(), 3);
    EXPECT_TRUE(ids.contains(device.id)) << "the device that came back outlives the anonymous flood";
    EXPECT_TRUE(ids.contains(connected.id)) << "an online id is never forgotten";
    EXPECT_EQ(ids.signIn(device.id, device.secret, isOnline).id, device.id);
}
