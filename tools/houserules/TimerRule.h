#pragma once
// Above the platform layer (BLMain, BLUI, BLBusiness, realtime, BLCore) no
// code starts a Qt timer or animation of its own: QTimer, QBasicTimer,
// QChronoTimer, QObject::startTimer(interval), QTimeLine and the Qt
// animation classes. platform::Timer, platform::dispatch::mainAfter and
// platform::animate run on the clock and scheduler that tests replace.
// sdk is not checked: its networked clients stand in for vendor libraries
// and run their timers on their own worker threads, where the platform's
// main-thread timers cannot go.
#include "tools/houserules/SourceText.h"
#include "tools/houserules/Violation.h"

#include <QList>

namespace houserules {

bool timerRuleAppliesTo(const QString& file);
QList<Violation> timerViolations(const QString& file, const SourceText& source);

} // namespace houserules
