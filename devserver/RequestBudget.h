#pragma once
// How much one peer may ask for: a burst of `burst` units at once (requests,
// bytes), then `perSecond` on average (a token bucket). Times are the
// caller's, in ms of any steady clock, so that tests can step them.
#include <QtGlobal>

namespace devserver {

class RequestBudget {
public:
    RequestBudget(qint64 burst, qint64 perSecond);

    // Takes `cost` units out of the budget: false (and nothing taken) when
    // fewer are left.
    bool take(qint64 nowMs, qint64 cost = 1);

private:
    qint64 m_capacity; // in thousandths of a unit
    qint64 m_perSecond;
    qint64 m_left;     // in thousandths of a unit
    qint64 m_lastMs = 0;
    bool m_started = false;
};

} // namespace devserver
