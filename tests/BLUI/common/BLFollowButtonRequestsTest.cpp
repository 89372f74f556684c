// The one rule of every follow control: a control waiting for an answer
// takes no tap and looks it (the platform's disabled look), and takes taps
// again with the answer, whatever it says. The pill of the lists and pages
// and the plain button of the room screens alike.
#include "BLUI/Common/BLFollowButton.h"
#include "BLUI/Common/BLFollowButtonRequests.h"
#include "platform/ui/Button.h"

#include "support/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr qint64 kUser = 7;
constexpr qint64 kOtherUser = 8;

// The room screens' follow button: red, white title.
std::unique_ptr<platform::Button> roomFollowButton()
{
    auto button = std::make_unique<platform::Button>();
    button->setTitle(QStringLiteral("＋关注"));
    button->setBackgroundColor(QColor(0xFB, 0x5D, 0x51));
    return button;
}

QImage drawn(QWidget* control)
{
    control->resize(70, 26);
    return control->grab().toImage();
}

std::unique_ptr<platform::Button> makeControl(bool pill)
{
    if (!pill)
        return roomFollowButton();
    return std::make_unique<BLFollowButton>();
}

} // namespace

TEST(BLFollowButtonRequests, AWaitingControlTakesNoTapAndLooksItUntilTheAnswerWhateverItSays)
{
    for (const bool pill : {true, false}) {
        for (const bool succeeds : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(pill ? "pill" : "room button", succeeds ? "success" : "failure").toStdString());
            BLFollowButtonRequests requests;
            const std::unique_ptr<platform::Button> control = makeControl(pill);
            const std::unique_ptr<platform::Button> otherUsers = makeControl(pill);
            requests.attach(control.get(), kUser);
            requests.attach(otherUsers.get(), kOtherUser);
            const QImage usual = drawn(control.get());
            EXPECT_TRUE(control->isEnabled());

            int answered = 0;
            const auto answer = requests.start(kUser, [&](const BLAnswer<>&) {
                ++answered;
                EXPECT_TRUE(control->isEnabled()) << "the caller's answer finds the control taking taps";
            });
            ASSERT_TRUE(answer);
            EXPECT_FALSE(control->isEnabled());
            EXPECT_TRUE(control->showsDisabledLook());
            EXPECT_NE(drawn(control.get()), usual) << "a waiting control looks it";
            EXPECT_TRUE(otherUsers->isEnabled());
            EXPECT_EQ(drawn(otherUsers.get()), usual);

            BLAnswer<> result;
            result.code = succeeds ? 200 : 1;
            (*answer)(result);
            EXPECT_EQ(answered, 1);
            EXPECT_TRUE(control->isEnabled());
            EXPECT_FALSE(control->showsDisabledLook());
            EXPECT_EQ(drawn(control.get()), usual);
        }
    }
}

// A row's button reused for another user follows that user only.
TEST(BLFollowButtonRequests, AReusedControlFollowsItsNewUser)
{
    BLFollowButtonRequests requests;
    BLFollowButton control;
    requests.attach(&control, kUser);
    const auto answer = requests.start(kUser, nullptr);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(control.isEnabled());
    requests.attach(&control, kOtherUser);
    EXPECT_TRUE(control.isEnabled());
    requests.attach(&control, kUser);
    EXPECT_FALSE(control.isEnabled()) << "attached while its user's change is on its way";
    requests.attach(&control, kOtherUser);
    (*answer)(BLAnswer<>{});
    EXPECT_TRUE(control.isEnabled());
    EXPECT_FALSE(requests.start(kOtherUser, nullptr) == std::nullopt);
    EXPECT_FALSE(control.isEnabled());
}

// Another user's page asks for the follow state first: its control waits
// for that answer as for a change.
TEST(BLFollowButtonRequests, AControlWaitsUntilItsUsersStateIsKnown)
{
    BLFollowButtonRequests requests;
    requests.setStateKnown(kUser, false);
    BLFollowButton control;
    requests.attach(&control, kUser);
    EXPECT_FALSE(control.isEnabled());
    EXPECT_TRUE(requests.isWaiting(kUser));
    requests.setStateKnown(kUser, true);
    EXPECT_TRUE(control.isEnabled());

    const auto answer = requests.start(kUser, nullptr);
    requests.setStateKnown(kUser, true);
    EXPECT_FALSE(control.isEnabled()) << "a change on its way still waits";
    (*answer)(BLAnswer<>{});
    EXPECT_TRUE(control.isEnabled());
}

// An answer kept past its screen ends its change and touches no control.
TEST(BLFollowButtonRequests, AnAnswerAfterTheOwnerWentTouchesNoControl)
{
    BLFollowButton control;
    std::optional<BLFollowButtonRequests::Answer> answer;
    int answered = 0;
    {
        BLFollowButtonRequests requests;
        requests.attach(&control, kUser);
        answer = requests.start(kUser, [&](const BLAnswer<>&) { ++answered; });
        ASSERT_TRUE(answer);
        EXPECT_FALSE(control.isEnabled());
    }
    (*answer)(BLAnswer<>{});
    EXPECT_EQ(answered, 1);
    EXPECT_FALSE(control.isEnabled()) << "no longer the owner's to change";

    auto gone = std::make_unique<BLFollowButton>();
    BLFollowButtonRequests requests;
    requests.attach(gone.get(), kUser);
    const auto later = requests.start(kUser, nullptr);
    gone.reset();
    (*later)(BLAnswer<>{});
    EXPECT_FALSE(requests.isSending(kUser));
}
