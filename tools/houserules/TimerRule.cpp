/*
 * Flags Qt timer and animation classes, and startTimer calls that take an argument, in the bare
 * code of files above the platform layer. At most one violation is reported per line.
 */
#include "tools/houserules/TimerRule.h"

#include <QRegularExpression>
#include <QSet>

namespace houserules {

namespace {

constexpr char kTimerAdvice[] = " above platform: use platform::Timer, platform::dispatch::mainAfter or platform::animate";

} // namespace

bool timerRuleAppliesTo(const QString& file)
{
    static const QStringList above = {QStringLiteral("BLMain/"), QStringLiteral("BLUI/"), QStringLiteral("BLBusiness/"),
                                      QStringLiteral("realtime/"), QStringLiteral("BLCore/")};
    for (const QString& folder : above) {
        if (file.startsWith(folder))
            return true;
    }
    return false;
}

QList<Violation> timerViolations(const QString& file, const SourceText& source)
{
    // QObject::startTimer always takes an interval; a function of one's own
    // called startTimer() without one is not it.
    static const QRegularExpression timer(QStringLiteral(
        "\\b(QTimer|QBasicTimer|QChronoTimer|QTimeLine|QPropertyAnimation|QVariantAnimation|QAbstractAnimation|"
        "QAnimationGroup|QParallelAnimationGroup|QSequentialAnimationGroup|QPauseAnimation)\\b"
        "|\\b(startTimer)\\s*\\(\\s*[^)\\s]"));
    QList<Violation> found;
    QSet<int> lines;
    // Matching on bare() skips names in comments and strings, and the word boundaries keep
    // QTimerEvent from matching as QTimer.
    for (auto it = timer.globalMatch(source.bare()); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const int line = source.lineAt(match.capturedStart());
        // Only the first match on a line is reported, so `QTimer* t = new QTimer(this);` gives one
        // violation, not two.
        if (lines.contains(line))
            continue;
        lines.insert(line);
        // Group 1 holds a class name and group 2 holds startTimer; exactly one of them is set for
        // each match.
        const QString name = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
        found.append({file, line, QStringLiteral("timer"), name + QLatin1String(kTimerAdvice)});
    }
    return found;
}

} // namespace houserules
