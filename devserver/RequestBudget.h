#pragma once
// How many requests one peer may make: a burst of `burst` at once, then
// `perSecond` on average (a token bucket). Times are the caller's, in ms of
// any steady clock, so that tests can step them.
#include <QtGlobal>

namespace devserver {

class RequestBudget {
public:
    RequestBudget(int burst, int perSecond);

    // Takes one request out of the budget: false when it is spent.
    bool take(qint64 nowMs);

private:
    qint64 m_capacity;   // in thousandths of a request
    qint64 m_perSecond;
    qint64 m_left;       // in thousandths of a request
    qint64 m_lastMs = 0;
    bool m_started = false;
};

} // namespace devserver
