/*
 * Translates patterns written in the platform's date letters into Qt patterns, then formats and
 * parses with the system locale in local time. The current time comes from platform::Clock, so the
 * today, yesterday and this-year tests follow whatever that clock reports.
 */
#include "BLCore/NSDate+BL.h"

#include <QLocale>

#include "platform/Clock.h"

namespace BLDate {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Literal text goes out quoted when it holds a letter, since Qt reads
// unquoted letters such as "t" or "a" as fields; a quote is written twice.
void appendLiteral(QString& out, const QString& literal)
{
    if (literal.isEmpty())
        return;
    bool hasLetter = false;
    for (const QChar c : literal)
        hasLetter = hasLetter || isAsciiLetter(c);
    // For example "-" goes out as is, while " at " becomes "' at '".
    if (!hasLetter) {
        QString escaped = literal;
        out += escaped.replace(QLatin1Char('\''), QLatin1String("''"));
        return;
    }
    out += QLatin1Char('\'') + QString(literal).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

bool hasDayPeriodField(const QString& pattern)
{
    // A quote toggles the quoted state, so an escaped '' flips it twice and leaves it unchanged;
    // only an unquoted 'a' counts, e.g. "h:mm a" keeps "h" while "hh:mm" turns into "HH:mm".
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('a'))
            return true;
    }
    return false;
}

QString qtField(QChar letter, qsizetype count, bool twelveHour)
{
    // count is the length of the letter run; pick gives the one-letter form for a run of 1 and the
    // two-letter form for any longer run.
    const auto pick = [count](const char* one, const char* two) {
        return QString::fromLatin1(count == 1 ? one : two);
    };
    switch (letter.unicode()) {
    case 'y':
    case 'Y': // week-based year: shown as the calendar year on purpose
    case 'u':
        return QString::fromLatin1(count == 2 ? "yy" : "yyyy");
    case 'M':
    case 'L':
        // Runs of 1 to 4 map to the same number of Qt month letters; a run of 5 becomes the short
        // name "MMM".
        if (count <= 4)
            return QString(count, QLatin1Char('M'));
        return QStringLiteral("MMM");
    case 'd':
        return pick("d", "dd");
    case 'E':
        return QString::fromLatin1(count == 4 ? "dddd" : "ddd");
    case 'c':
    case 'e':
        // Runs of 1 or 2 of these weekday letters are numeric weekdays, which Qt has no field for,
        // so they are dropped.
        if (count == 3)
            return QStringLiteral("ddd");
        return count >= 4 ? QStringLiteral("dddd") : QString();
    case 'H':
    case 'k':
        return pick("H", "HH");
    case 'h':
    case 'K':
        // A 12-hour field without AM/PM cannot be read back: use 24 hours.
        return twelveHour ? pick("h", "hh") : pick("H", "HH");
    case 'm':
        return pick("m", "mm");
    case 's':
        return pick("s", "ss");
    case 'S':
        // Fractional seconds of any length become Qt's three-digit milliseconds.
        return QStringLiteral("zzz");
    case 'a':
        return QStringLiteral("AP");
    case 'z':
    case 'Z':
    case 'v':
    case 'V':
    case 'O':
    case 'X':
    case 'x':
        return QStringLiteral("t");
    default:
        return {}; // eras, quarters, week numbers...: nothing shows them
    }
}

QDateTime nowLocal()
{
    // fromMSecsSinceEpoch yields local time, matching the toLocalTime conversions in the tests
    // below.
    return QDateTime::fromMSecsSinceEpoch(platform::Clock::shared().nowMs());
}

} // namespace

QString qtPattern(const QString& platformPattern)
{
    // Decided once over the whole pattern before the scan, since the AM/PM field may come after
    // the hour field.
    const bool twelveHour = hasDayPeriodField(platformPattern);
    QString out;
    // Literal text, quoted or not, collects here until the next pattern letter and is flushed as
    // one piece, e.g. "yyyy-MM-dd 'at' HH:mm" becomes "yyyy-MM-dd' at 'HH:mm".
    QString literal;
    const qsizetype n = platformPattern.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = platformPattern.at(i);
        if (c == QLatin1Char('\'')) {
            if (i + 1 < n && platformPattern.at(i + 1) == QLatin1Char('\'')) {
                literal += QLatin1Char('\'');
                i += 2;
                continue;
            }
            // Quoted text up to the closing quote; '' inside is a quote.
            ++i;
            while (i < n) {
                if (platformPattern.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < n && platformPattern.at(i + 1) == QLatin1Char('\'')) {
                        literal += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal += platformPattern.at(i++);
            }
            continue;
        }
        if (isAsciiLetter(c)) {
            // A run of the same letter is one field, so "yyyy" is read as a single run of 4 rather
            // than as four fields.
            qsizetype run = 1;
            while (i + run < n && platformPattern.at(i + run) == c)
                ++run;
            appendLiteral(out, literal);
            literal.clear();
            out += qtField(c, run, twelveHour);
            i += run;
            continue;
        }
        // Characters that are neither quotes nor ASCII letters, non-ASCII letters included, pass
        // through as literal text.
        literal += c;
        ++i;
    }
    appendLiteral(out, literal);
    return out;
}

QString stringWithFormatter(const QDateTime& date, const QString& pattern)
{
    if (!date.isValid())
        return {};
    // The date is converted to local time first, so the output does not depend on the zone the
    // QDateTime carries.
    return QLocale::system().toString(date.toLocalTime(), qtPattern(pattern));
}

std::optional<QDateTime> dateFromString(const QString& text, const QString& pattern)
{
    if (text.isEmpty() || pattern.isEmpty())
        return std::nullopt;
    // Text that does not match the translated pattern gives an invalid date, which is reported as
    // absent.
    const QDateTime date = QLocale::system().toDateTime(text, qtPattern(pattern));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

bool isThisYear(const QDateTime& date)
{
    return date.isValid() && date.toLocalTime().date().year() == nowLocal().date().year();
}

bool isToday(const QDateTime& date)
{
    return date.isValid() && date.toLocalTime().date() == nowLocal().date();
}

bool isYesterday(const QDateTime& date)
{
    // daysTo is positive when today comes after the date, so exactly 1 means the date fell on the
    // calendar day before today.
    return date.isValid() && date.toLocalTime().date().daysTo(nowLocal().date()) == 1;
}

QDateTime dateWithYMD(const QDateTime& date)
{
    if (!date.isValid())
        return {};
    // Drops the time of day: a local 15:30 becomes 00:00 on that same day.
    return date.toLocalTime().date().startOfDay();
}

} // namespace BLDate
