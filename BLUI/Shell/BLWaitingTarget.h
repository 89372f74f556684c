#pragma once
// What the user asked the router for while a page covered the tabs (a room,
// a web page, a user page, from a push or a card), kept until that page
// goes. It keeps the ask, not its answer: once the page goes, the ask is
// made again, so a room is looked up anew and opens by its state then.
//
//     BLWaitingTarget::wait(cover, QStringLiteral("room 42"), [] { askForRoom(42); });
//
// The covering page goes in one of two ways:
// - it is dismissed from over the tabs: the ask is made again at the next
//   turn, once what the dismissal's completion presented in its place is
//   there (the ask then finds that page and waits again). A page that
//   closes with a room screen on it that came after the ask (the host's
//   own live, opened on the publish page) took the user to that room,
//   later than the ask: nothing is asked again;
// - it is done without closing, its end replacing the root (the first-login
//   page's save): it says so through coveringPageDone, and the ask is made
//   again at the next turn, under the new tabs.
// A sign-out releases the covered root and what covers it without either:
// what waited is dropped.
//
// One target waits at most: a later one takes its place (the user's latest
// ask). The ask itself decides whether it is still the latest when it is
// made again.
//
// Lifetime: each waiting target is a child of the page that covers, made by
// wait() and ended when its ask is made again, when a later target takes
// its place, when it is dropped, or with that page (a sign-out). Main
// thread only.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace platform {
class ViewController;
}

class BLWaitingTarget : public QObject {
    Q_OBJECT
public:
    using Ask = std::function<void()>;

    // Keeps the ask until the covering page goes, in place of the target
    // waiting so far. `target` names it in logs ("room 42").
    static void wait(platform::ViewController* cover, const QString& target, Ask ask);
    // The page is done and its end replaced the root: what waits under it
    // (under the page itself or the stack that holds it) is asked again.
    static void coveringPageDone(platform::ViewController* page);

    ~BLWaitingTarget() override;

private:
    BLWaitingTarget(platform::ViewController* cover, const QString& target, Ask ask);

    void coverDismissed(platform::ViewController* dismissed);
    // Ends this wait; the ask is made at the next turn, when asked so only
    // while the tabs that presented the page are the root still.
    void askAgainLater(const char* why, bool whileThePresenterIsRoot);
    // No longer waits; gone at the next turn.
    void end();

    static QPointer<BLWaitingTarget>& current();

    QPointer<platform::ViewController> m_cover;
    // What presented the cover (the tabs), when it was presented.
    QPointer<platform::ViewController> m_presenter;
    QString m_target;
    Ask m_ask;
    // A room screen on the cover already (a host's own live, not on air,
    // on the publish page) was there before the ask, not the user's later
    // choice.
    bool m_roomOnTheCoverAtTheAsk = false;
};
