/*
 * Checks the default NotificationCenter: observers register by name and optionally by sender, are
 * called in registration order on post, and go away by id or when their ObserverToken leaves
 * scope.
 */
#include <gtest/gtest.h>

#include "platform/NotificationCenter.h"

using platform::Notification;
using platform::NotificationCenter;

TEST(NotificationCenter, DeliversByNameAndObjectInOrder)
{
    auto& center = NotificationCenter::defaultCenter();
    std::vector<QString> seen;
    int sender = 0;
    platform::ObserverToken a(center.addObserver("token_error", [&](const Notification& n) {
        seen.push_back("a:" + n.userInfo.value("k").toString());
    }));
    platform::ObserverToken b(center.addObserver("token_error", [&](const Notification&) { seen.push_back("b"); }, &sender));
    platform::ObserverToken other(center.addObserver("other", [&](const Notification&) { seen.push_back("other"); }));

    center.post("token_error", nullptr, {{"k", "v"}});
    center.post("token_error", &sender);
    // The nullptr post reaches only a, because b filters on &sender; the &sender post reaches a
    // with empty k, then b.
    EXPECT_EQ(seen, (std::vector<QString>{"a:v", "a:", "b"}));
}

TEST(NotificationCenter, ObserverRemovedDuringPostIsNotCalled)
{
    auto& center = NotificationCenter::defaultCenter();
    int secondCalls = 0;
    NotificationCenter::ObserverId second = 0;
    platform::ObserverToken first(center.addObserver("x", [&](const Notification&) { center.removeObserver(second); }));
    // Kept as a raw id rather than a token, so first can remove it during the first post, before
    // it is ever called.
    second = center.addObserver("x", [&](const Notification&) { ++secondCalls; });
    center.post("x");
    center.post("x");
    EXPECT_EQ(secondCalls, 0);
}

TEST(NotificationCenter, TokenRemovesItsObserver)
{
    auto& center = NotificationCenter::defaultCenter();
    int calls = 0;
    {
        platform::ObserverToken token(center.addObserver("y", [&](const Notification&) { ++calls; }));
        center.post("y");
    }
    center.post("y");
    EXPECT_EQ(calls, 1);
}
