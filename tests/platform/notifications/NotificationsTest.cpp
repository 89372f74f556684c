// Registration for remote notifications (recorded, answered with a token
// kept per profile or with the failure asked for), and local notifications
// that fire on the shared scheduler as a banner whose tap is the
// notification's tap.
#include "platform/LocalNotifications.h"
#include "platform/ManualTime.h"
#include "platform/Profile.h"
#include "platform/RemoteNotifications.h"
#include "platform/ui/Application.h"
#include "platform/ui/NotificationBanner.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using platform::LocalNotification;
using platform::LocalNotifications;
using platform::RemoteNotifications;

namespace {

// A profile folder of the test's own.
struct ScopedProfile {
    // Destroyed after the destructor body has run, so the old folder is set back before this
    // temporary folder and its files are removed.
    QTemporaryDir dir;
    // Read before the constructor body switches folders, so the destructor restores whatever
    // folder was active, including an enclosing ScopedProfile's.
    QString previous = platform::Profile::directory();
    ScopedProfile() { platform::Profile::setDirectory(dir.path()); }
    ~ScopedProfile() { platform::Profile::setDirectory(previous); }
};

// Collects what the shared RemoteNotifications delegate reports, in arrival order. It has to exist
// before any registration, or an answer delivered later would be lost.
struct Answers {
    QList<QByteArray> tokens;
    QStringList failures;
    Answers()
    {
        // Starts calls() from zero, so the first test's three recorded calls are only its own,
        // even across its two profiles.
        RemoteNotifications::shared().clearCalls();
        RemoteNotifications::shared().setDelegate([this](const QByteArray& token) { tokens.append(token); },
                                                  [this](const QString& error) { failures.append(error); });
    }
    ~Answers()
    {
        // The delegate lambdas capture this, so they must be dropped before the lists they append
        // to are destroyed.
        RemoteNotifications::shared().setDelegate({}, {});
        // A failure left set by one test would make the next test's registrations fail instead of
        // giving a token.
        RemoteNotifications::shared().setFailure({});
    }
};

} // namespace

// The first profile lives in the inner block. Once it is gone, `other` is a fresh folder, which
// should give a different token.
TEST(RemoteNotifications, AnswersLaterWithATokenKeptPerProfile)
{
    Answers answers;
    QByteArray first;
    {
        ScopedProfile profile;
        RemoteNotifications::shared().registerForRemoteNotifications();
        // The answer comes from the event loop, so the list is still empty straight after the
        // call.
        EXPECT_TRUE(answers.tokens.isEmpty()) << "never inside the call";
        bltest::processEvents();
        ASSERT_EQ(answers.tokens.size(), 1);
        first = answers.tokens.first();
        EXPECT_EQ(first.size(), 32);
        // Registering with types also answers with a token, and within one profile it is the same
        // token as before.
        RemoteNotifications::shared().registerForRemoteNotificationTypes(RemoteNotifications::Badge);
        bltest::processEvents();
        ASSERT_EQ(answers.tokens.size(), 2);
        EXPECT_EQ(answers.tokens.last(), first) << "stable within a profile";
    }
    ScopedProfile other;
    RemoteNotifications::shared().registerForRemoteNotifications();
    bltest::processEvents();
    ASSERT_EQ(answers.tokens.size(), 3);
    EXPECT_NE(answers.tokens.last(), first) << "another profile is another device";

    // One call is recorded per registration, in order: plain, types, plain. So index 1 is the
    // Badge call.
    const QList<RemoteNotifications::Call> calls = RemoteNotifications::shared().calls();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls.at(1).kind, RemoteNotifications::Call::Kind::RegisterForRemoteNotificationTypes);
    EXPECT_EQ(calls.at(1).types, int(RemoteNotifications::Badge));
}

TEST(RemoteNotifications, FailsWithTheDescriptionATestAsksFor)
{
    ScopedProfile profile;
    Answers answers;
    // Once a failure is set, registration answers through the failure callback with exactly this
    // text and gives no token.
    RemoteNotifications::shared().setFailure(QStringLiteral("no service"));
    RemoteNotifications::shared().registerForRemoteNotifications();
    // Recorded as the last call with types 7. The failure list still holds one entry, so this call
    // does not answer with a failure of its own.
    RemoteNotifications::shared().registerUserNotificationSettings(7);
    bltest::processEvents();
    EXPECT_TRUE(answers.tokens.isEmpty());
    EXPECT_EQ(answers.failures, QStringList{QStringLiteral("no service")});
    EXPECT_EQ(RemoteNotifications::shared().calls().last().types, 7);
}

TEST(LocalNotifications, FireAtTheirDateAsABannerWhoseTapIsTheNotifications)
{
    // The scheduler fires only as this time is advanced, so the test sets the exact moment of
    // firing.
    platform::ManualTime time;
    platform::Window window;
    window.makeKeyAndVisible();
    // Without the banner installed, a fired notification would have nothing to show it on screen.
    platform::NotificationBanner::install();
    QList<QVariantMap> tapped;
    // The handler is shared and captures `tapped` by reference, which is why it is cleared at the
    // end of the test.
    LocalNotifications::shared().setTapHandler([&](const LocalNotification& n) { tapped.append(n.userInfo); });

    LocalNotification notification;
    notification.fireDate = time.now().addMSecs(2000);
    notification.alertBody = QStringLiteral("<b>直播开始了</b>");
    notification.userInfo = {{QStringLiteral("type"), 1}};
    LocalNotifications::shared().scheduleLocalNotification(notification);
    ASSERT_EQ(LocalNotifications::shared().scheduledLocalNotifications().size(), 1);

    // At 1999 ms nothing has fired. The last millisecond lands exactly on fireDate, and that is
    // enough, so the fire date itself counts as due.
    time.advance(std::chrono::milliseconds(1999));
    EXPECT_EQ(platform::NotificationBanner::current(), nullptr);
    time.advance(std::chrono::milliseconds(1));
    platform::NotificationBanner* banner = platform::NotificationBanner::current();
    ASSERT_NE(banner, nullptr);
    // The banner is placed in the key window made visible above.
    EXPECT_EQ(banner->parentWidget(), &window);
    EXPECT_EQ(banner->text(), notification.alertBody) << "shown as plain text";
    EXPECT_EQ(banner->y(), 20) << "over the top of the window, below the status bar";
    // Firing moves the notification from the scheduled list to the delivered list.
    EXPECT_TRUE(LocalNotifications::shared().scheduledLocalNotifications().isEmpty());
    EXPECT_EQ(LocalNotifications::shared().deliveredNotifications().size(), 1);

    // A click hands the notification's userInfo to the tap handler and removes the banner.
    QTest::mouseClick(banner, Qt::LeftButton);
    ASSERT_EQ(tapped.size(), 1);
    EXPECT_EQ(tapped.first().value(QStringLiteral("type")).toInt(), 1);
    EXPECT_EQ(platform::NotificationBanner::current(), nullptr);

    LocalNotifications::shared().setTapHandler({});
    // Delivered notifications outlive the test in the shared object, so they are removed here.
    LocalNotifications::shared().removeAllDeliveredNotifications();
}

TEST(LocalNotifications, ABannerGoesByItselfAndCancelledOnesNeverFire)
{
    platform::ManualTime time;
    platform::Window window;
    window.makeKeyAndVisible();
    platform::NotificationBanner::install();
    LocalNotification notification;
    // A fire date of now is due at once, but it still fires only when time is advanced, even by
    // zero.
    notification.fireDate = time.now();
    notification.alertBody = QStringLiteral("a");
    LocalNotifications::shared().scheduleLocalNotification(notification);
    time.advance(std::chrono::milliseconds(0));
    ASSERT_NE(platform::NotificationBanner::current(), nullptr);
    // Advancing by the banner's show time makes it go by itself.
    time.advance(std::chrono::milliseconds(qint64(platform::NotificationBanner::kShowSeconds * 1000)));
    bltest::processEvents();
    // The banner is gone only after its deferred deletion runs. Deferred deletions are delivered
    // here explicitly, rather than left to processEvents.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(platform::NotificationBanner::current(), nullptr);

    notification.fireDate = time.now().addSecs(2);
    LocalNotifications::shared().scheduleLocalNotification(notification);
    // Cancelled before it is due, so advancing 3 s past its fire date shows no banner.
    LocalNotifications::shared().cancelAllLocalNotifications();
    time.advance(std::chrono::seconds(3));
    EXPECT_EQ(platform::NotificationBanner::current(), nullptr);
    LocalNotifications::shared().removeAllDeliveredNotifications();
}
