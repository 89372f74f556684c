#include "BLUI/Shell/BLWaitingTarget.h"

#include "BLUI/Shell/BLOneLiveRoom.h"
#include "platform/Dispatch.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

#include <spdlog/spdlog.h>

#include <utility>

QPointer<BLWaitingTarget>& BLWaitingTarget::current()
{
    // Weak: the target belongs to its covering page.
    static QPointer<BLWaitingTarget> waiting;
    return waiting;
}

void BLWaitingTarget::wait(platform::ViewController* cover, const QString& target, Ask ask)
{
    if (!cover || !ask)
        return;
    if (BLWaitingTarget* earlier = current()) {
        spdlog::info("【路由】{} waits in place of {}", target.toStdString(), earlier->m_target.toStdString());
        earlier->end();
    }
    current() = new BLWaitingTarget(cover, target, std::move(ask));
    spdlog::info("【路由】{} opens once the page over the tabs goes", target.toStdString());
}

BLWaitingTarget::BLWaitingTarget(platform::ViewController* cover, const QString& target, Ask ask)
    : QObject(cover), m_cover(cover), m_presenter(cover->presentingViewController()), m_target(target),
      m_ask(std::move(ask)), m_roomOnTheCoverAtTheAsk(BLOneLiveRoom::holdsRoomScreen(cover))
{
    if (m_presenter)
        connect(m_presenter, &platform::ViewController::presentedViewControllerDismissed, this,
                &BLWaitingTarget::coverDismissed);
}

BLWaitingTarget::~BLWaitingTarget()
{
    // The page went with the root it covered: a sign-out, or the quit.
    if (m_ask)
        spdlog::info("【路由】the page over the tabs went without closing: {} does not open", m_target.toStdString());
}

void BLWaitingTarget::coveringPageDone(platform::ViewController* page)
{
    BLWaitingTarget* waiting = current();
    if (!waiting || !page || !waiting->m_cover)
        return;
    platform::ViewController* stack = page->navigationController();
    if (waiting->m_cover == page || (stack && waiting->m_cover == stack))
        waiting->askAgainLater("the page over the tabs is done", false);
}

void BLWaitingTarget::coverDismissed(platform::ViewController* dismissed)
{
    if (!m_ask)
        return;
    if (!m_roomOnTheCoverAtTheAsk && dismissed && BLOneLiveRoom::holdsRoomScreen(dismissed)) {
        spdlog::info("【路由】a room was opened over the tabs since: {} does not open", m_target.toStdString());
        end();
        return;
    }
    askAgainLater("the page over the tabs closed", true);
}

void BLWaitingTarget::askAgainLater(const char* why, bool whileThePresenterIsRoot)
{
    spdlog::info("【路由】{}: {} is asked for again", why, m_target.toStdString());
    // At the next turn: a page presented in the closed one's place is there
    // by then, and a sign-out that closes the page switches the root in the
    // same go; nothing may open under the tabs it leaves.
    platform::dispatch::mainAsync([presenter = m_presenter, whileThePresenterIsRoot, target = m_target,
                                   ask = std::exchange(m_ask, nullptr)] {
        if (whileThePresenterIsRoot && (!presenter || !presenter->window())) {
            spdlog::info("【路由】the tabs are no longer the root (signed out): {} does not open",
                         target.toStdString());
            return;
        }
        ask();
    });
    end();
}

void BLWaitingTarget::end()
{
    m_ask = nullptr;
    if (m_presenter)
        disconnect(m_presenter, nullptr, this, nullptr);
    if (current() == this)
        current() = nullptr;
    // Later: this may be running the dismissal's slot.
    deleteLater();
}
