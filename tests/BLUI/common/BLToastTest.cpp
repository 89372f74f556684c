/*
 * Drives BLToast's static toast and progress calls against a key window and reads the outcome back
 * as the ProgressHud children still on screen. ManualTime lets each test step the clock by exact
 * amounts, so the toast's display time and the hide can be checked to the millisecond. The tests
 * cover a new toast replacing the old one, one shared progress indicator whatever view the show or
 * hide names, a view deleted while showing it, and a toast posted from another thread.
 */
#include "BLCore/BLToast.h"
#include "platform/ManualTime.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/Window.h"

#include "support/TestSupport.h"

#include <QThread>
#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;
using platform::ProgressHud;

namespace {

struct Toasts : ::testing::Test {
    platform::ManualTime time;
    platform::Window window;
    // Toasts given no view go over the key window, so the window is made key before each test.
    Toasts() { window.makeKeyAndVisible(); }

    // The HUDs still on screen over the view, oldest first.
    QList<ProgressHud*> huds(QWidget* view = nullptr)
    {
        QList<ProgressHud*> shown;
        // Only direct children that have not finished count, so a HUD left in the tree after its
        // hide has completed is not reported.
        for (auto* hud : (view ? view : &window)->findChildren<ProgressHud*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!hud->hasFinished())
                shown << hud;
        }
        return shown;
    }
};

} // namespace

TEST_F(Toasts, NewToastRemovesTheOldOneAtOnceAndStaysOneAndAHalfSeconds)
{
    BLToast::showToast(QStringLiteral("第一条"));
    ASSERT_EQ(huds().size(), 1);
    QPointer<ProgressHud> first = huds().first();
    time.advance(500ms);
    BLToast::showToast(QStringLiteral("第二条"));
    // The old toast may already be deleted, hence the QPointer, or still present but finished.
    EXPECT_TRUE(first.isNull() || first->hasFinished());
    ASSERT_EQ(huds().size(), 1);
    ProgressHud* second = huds().first();
    EXPECT_EQ(second->labelText(), QStringLiteral("第二条"));
    EXPECT_EQ(second->mode(), platform::Hud::Mode::Text);
    // The second toast appeared at 500ms; 1499ms later it is not hiding yet and 1ms after that it
    // is, so it stays exactly 1.5 seconds from its own show.
    time.advance(1499ms);
    EXPECT_FALSE(second->isHiding());
    time.advance(1ms);
    EXPECT_TRUE(second->isHiding());
    // 300ms is enough for the hide to complete and the HUD to drop out of huds().
    time.advance(300ms);
    EXPECT_TRUE(huds().isEmpty());
}

TEST_F(Toasts, LongMessageIsCutToTwoLines)
{
    // 300 copies of one character, far more than two label lines can hold, so the label must stop
    // at two lines and mark itself truncated.
    BLToast::showToast(QString(300, QChar(0x957F)));
    ASSERT_EQ(huds().size(), 1);
    platform::Label* label = huds().first()->label();
    EXPECT_EQ(label->displayedLines().size(), 2);
    EXPECT_TRUE(label->isTruncated());
}

TEST_F(Toasts, ShowingProgressTwiceKeepsOneIndicatorWithTheSecondText)
{
    BLToast::showProgress(QStringLiteral("加载中"));
    // The second call reuses the existing indicator and only replaces its label text.
    BLToast::showProgress(QStringLiteral("房间加载中..."));
    ASSERT_EQ(huds().size(), 1);
    EXPECT_EQ(huds().first()->mode(), platform::Hud::Mode::Indeterminate);
    EXPECT_EQ(huds().first()->labelText(), QStringLiteral("房间加载中..."));
    BLToast::hideProgress();
    time.advance(1s);
    EXPECT_TRUE(huds().isEmpty());
}

TEST_F(Toasts, NullTextGivesAnIndicatorWithoutLabel)
{
    // A null string, not merely an empty one, gives an indicator with its label hidden.
    BLToast::showProgress(QString());
    ASSERT_EQ(huds().size(), 1);
    EXPECT_FALSE(huds().first()->label()->isVisibleTo(huds().first()));
    BLToast::hideProgress();
}

TEST_F(Toasts, HidingProgressHidesTheSharedIndicatorAndLeavesTheToast)
{
    BLToast::showProgress(QStringLiteral("请稍候"));
    BLToast::showToast(QStringLiteral("提示"));
    ASSERT_EQ(huds().size(), 2);
    // huds() lists oldest first, so the toast shown after the indicator is the last entry.
    ProgressHud* toast = huds().last();
    BLToast::hideProgress();
    time.advance(400ms);
    ASSERT_EQ(huds().size(), 1);
    EXPECT_EQ(huds().first(), toast);

    // With no indicator, hiding leaves the toast alone.
    BLToast::hideProgress();
    // The advance would let any hide that was started on the toast complete before the count.
    time.advance(400ms);
    EXPECT_EQ(huds().size(), 1);
}

TEST_F(Toasts, IndicatorGoesWhicheverViewTheHideNames)
{
    platform::View page;
    page.resize(300, 300);
    BLToast::showProgress(QStringLiteral("上传中"), &page);
    ASSERT_EQ(huds(&page).size(), 1);
    // Showing again with a different view does not add an indicator there: the window gets none
    // and the page's indicator takes the new text.
    BLToast::showProgress(QStringLiteral("上传中 2"), &window);
    EXPECT_TRUE(huds().isEmpty());
    EXPECT_EQ(huds(&page).first()->labelText(), QStringLiteral("上传中 2"));
    // Hiding names the window yet removes the page's indicator, since one indicator is shared
    // whatever view is passed.
    BLToast::hideProgressInView(&window);
    time.advance(400ms);
    EXPECT_TRUE(huds(&page).isEmpty());
}

TEST_F(Toasts, AnswerAfterThePageIsGoneStillLeavesNoSpinner)
{
    auto* page = new platform::View(&window);
    BLToast::showProgress(QStringLiteral("加载中"), page);
    // The page and the indicator inside it are deleted first, then hidden with no view; the next
    // show must still give exactly one indicator with the new text.
    delete page;
    BLToast::hideProgressInView(nullptr);
    BLToast::showProgress(QStringLiteral("再来"));
    ASSERT_EQ(huds().size(), 1);
    EXPECT_EQ(huds().first()->labelText(), QStringLiteral("再来"));
    BLToast::hideProgress();
}

TEST_F(Toasts, ToastWithoutViewGoesOverTheKeyWindow)
{
    EXPECT_EQ(BLToast::defaultSuperView(), &window);
    platform::View page(&window);
    page.resize(100, 100);
    BLToast::showToast(QStringLiteral("页面"), &page);
    EXPECT_EQ(huds(&page).size(), 1);
    BLToast::showToast(QStringLiteral("窗口"), nullptr);
    EXPECT_EQ(huds().size(), 1);
}

TEST_F(Toasts, ToastFromAWorkerThreadShowsOnTheMainThread)
{
    std::thread worker([] { BLToast::showToast(QStringLiteral("后台")); });
    worker.join();
    // The worker's toast is queued to the main thread, so nothing appears until events are
    // processed.
    EXPECT_TRUE(huds().isEmpty());
    bltest::processEvents();
    ASSERT_EQ(huds().size(), 1);
    // The HUD must live on the test's main thread, not the worker that asked for it.
    EXPECT_EQ(huds().first()->thread(), QThread::currentThread());
    EXPECT_EQ(huds().first()->labelText(), QStringLiteral("后台"));
}
