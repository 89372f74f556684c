// The bind-phone page shows the bind form and sends nothing.
#include "BLUI/Common/BLCodeButton.h"
#include "BLUI/Shell/BLChangePhoneViewController.h"
#include "BLUI/Shell/BLPhoneLoginView.h"

#include "BLUI/login/LoginTestSupport.h"
#include "support/ScreenGrab.h"

using namespace logintest;

namespace {
class BindPhonePage : public ScreenTest {};
} // namespace

TEST_F(BindPhonePage, TheFormEndsOnTheCentreThirtyPointsFromTheSidesAndTapsDoNothing)
{
    auto* page = new BLChangePhoneViewController;
    show(page);
    platform::layoutIfNeeded(page->view());
    const QRectF bounds = platform::mainScreenBounds();
    BLPhoneLoginView* form = page->phoneLoginView();
    const QRectF frame = platform::frame(form);
    // The form's bottom edge lies on the vertical centre of the page's view, and its sides are
    // inset 30 points from the screen edges.
    EXPECT_DOUBLE_EQ(frame.bottom(), page->view()->height() / 2.0);
    EXPECT_DOUBLE_EQ(frame.left(), 30);
    EXPECT_DOUBLE_EQ(frame.right(), bounds.width() - 30);
    EXPECT_EQ(form->loginButton()->currentTitle(), QStringLiteral("绑定手机号"));

    // A well-formed phone and code are typed and both buttons tapped. The page must still send no
    // request, show no toast or progress, and never restore the root.
    form->phoneField()->becomeFirstResponder();
    form->phoneField()->insertText(QStringLiteral("13800138000"));
    form->codeField()->insertText(QStringLiteral("1234"));
    tap(form->sendCodeButton());
    tap(form->loginButton());
    settle();
    bltest::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(hud.toasts.isEmpty());
    EXPECT_FALSE(hud.progressShown);
    EXPECT_EQ(app.restoreCount, 0);
    // A non-empty grab shows the page actually drew into the window.
    EXPECT_FALSE(bltest::grabToPng(window.get(), QStringLiteral("bind-phone")).isEmpty());
}
