/*
 * Turns one line of standard input into a PeerCommand. The first word picks the verb, and each
 * verb checks its own arguments and fills only its own fields. A refused line becomes an Invalid
 * command whose error text gives the reason. Numbers go through one range check, and a message's
 * content is parsed as a single JSON value; burstText builds the text each burst comment carries.
 */
#include "tools/bmpeer/PeerCommand.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>

namespace bmpeer {

namespace {

// Builds an Invalid command (the default kind) carrying only the reason, so a caller can return it
// straight away.
PeerCommand invalid(const QString& why)
{
    PeerCommand command;
    command.error = why;
    return command;
}

// Splits "verb rest" at the first space; the rest keeps its inner spaces.
std::pair<QString, QString> splitVerb(const QString& line)
{
    // Only the first space is consumed, so "say  hi" gives the rest " hi"; with no space the whole
    // line is the verb and the rest is empty.
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    if (space < 0)
        return {line, QString()};
    return {line.left(space), line.mid(space + 1)};
}

std::optional<int> boundedNumber(const QString& text, int lowest, int highest)
{
    // Text that is not an integer, or a value outside lowest..highest (both ends included), gives
    // nullopt; for example "0" against 1..100000 fails.
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

} // namespace

PeerCommand PeerCommand::parse(const QString& input)
{
    QString line = input;
    // Strips every trailing CR and LF, so "say hi\r\n" and "say hi" parse alike.
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    const auto [verb, rest] = splitVerb(line);
    PeerCommand command;

    if (verb == QLatin1String("say")) {
        if (rest.isEmpty())
            return invalid(QStringLiteral("say needs a text"));
        command.kind = Kind::Say;
        command.text = rest;
        return command;
    }
    if (verb == QLatin1String("burst")) {
        // Empty pieces are skipped, so "burst  10   5" still gives two parts; three or more parts
        // are refused.
        const QStringList parts = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.isEmpty() || parts.size() > 2)
            return invalid(QStringLiteral("burst needs a count and optionally an interval in ms"));
        const auto count = boundedNumber(parts[0], 1, kMaxBurst);
        if (!count)
            return invalid(QStringLiteral("burst count must be 1 to %1").arg(kMaxBurst));
        // With no second part the interval is 0, which sends the whole burst at once.
        const auto interval = parts.size() > 1 ? boundedNumber(parts[1], 0, kMaxBurstIntervalMs) : std::optional<int>(0);
        if (!interval)
            return invalid(QStringLiteral("burst interval must be 0 to %1 ms").arg(kMaxBurstIntervalMs));
        command.kind = Kind::Burst;
        command.count = *count;
        command.intervalMs = *interval;
        return command;
    }
    if (verb == QLatin1String("message")) {
        const auto [codeText, json] = splitVerb(rest);
        // An empty code text, as in a bare "message", fails the number check.
        const auto type = boundedNumber(codeText, 0, 999999);
        if (!type)
            return invalid(QStringLiteral("message needs a numeric code"));
        command.kind = Kind::Message;
        command.type = *type;
        if (!json.trimmed().isEmpty()) {
            // One JSON value: a quoted text for a comment, an object for a
            // gift or a picture.
            QJsonParseError error;
            // Wrapping the text in brackets lets a bare string or number parse as an array
            // element, and the size check refuses two values such as "a", "b"; with no JSON at
            // all, content stays unset.
            const QJsonDocument document = QJsonDocument::fromJson("[" + json.toUtf8() + "]", &error);
            if (error.error != QJsonParseError::NoError || document.array().size() != 1)
                return invalid(QStringLiteral("message content must be one JSON value"));
            command.content = document.array().at(0);
        }
        return command;
    }
    if (verb == QLatin1String("send")) {
        if (rest.isEmpty())
            return invalid(QStringLiteral("send needs the data"));
        command.kind = Kind::Send;
        command.raw = rest.toUtf8();
        return command;
    }
    if (verb == QLatin1String("picture")) {
        if (rest.trimmed().isEmpty())
            return invalid(QStringLiteral("picture needs a file"));
        command.kind = Kind::Picture;
        command.text = rest.trimmed();
        return command;
    }
    // "leave" followed by anything other than spaces falls through to the unknown-command error.
    if (verb == QLatin1String("leave") && rest.trimmed().isEmpty()) {
        command.kind = Kind::Leave;
        return command;
    }
    return invalid(QStringLiteral("unknown command %1").arg(verb));
}

QString PeerCommand::burstText(int index, qint64 sentMicros)
{
    // For example, index 3 sent at 12345 microseconds gives "#3 12345".
    return QStringLiteral("#%1 %2").arg(index).arg(sentMicros);
}

} // namespace bmpeer
