/*
 * Turns the argument list into a BLCommandLine with QCommandLineParser. A parse error or a stray
 * positional argument returns at once with only error set. After that, the checks on the profile,
 * the quit delay and the notification payload only set error, so the other fields stay filled and
 * the last failing check's message is the one kept.
 */
#include "BLMain/BLCommandLine.h"

#include <QCommandLineParser>
#include <QJsonDocument>
#include <QJsonObject>

BLCommandLine BLCommandLine::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    // With this mode "-profile DIR" is read the same as "--profile DIR", not as the letters p, r,
    // o and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption profile(QStringLiteral("profile"), {}, QStringLiteral("DIR"));
    const QCommandLineOption openUrl(QStringLiteral("open-url"), {}, QStringLiteral("URL"));
    const QCommandLineOption automation(QStringLiteral("automation"), {}, QStringLiteral("PATH"));
    const QCommandLineOption quitAfter(QStringLiteral("quit-after-ms"), {}, QStringLiteral("N"));
    const QCommandLineOption remoteNotification(QStringLiteral("remote-notification"), {}, QStringLiteral("JSON"));
    parser.addOptions({profile, openUrl, automation, quitAfter, remoteNotification});

    BLCommandLine line;
    if (!parser.parse(arguments)) {
        line.error = parser.errorText();
        return line;
    }
    if (!parser.positionalArguments().isEmpty()) {
        line.error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
        return line;
    }
    line.profile = parser.value(profile);
    line.openUrl = parser.value(openUrl);
    line.automation = parser.value(automation);
    // "--profile=" passes the parser but leaves no folder, so it is refused here rather than
    // quietly falling back to the default folder.
    if (parser.isSet(profile) && line.profile.isEmpty())
        line.error = QStringLiteral("The profile folder is empty.");
    if (parser.isSet(quitAfter)) {
        bool ok = false;
        // toInt clears ok for "", "10ms" or "1.5"; "-5" converts but is refused by the range check
        // below.
        line.quitAfterMs = parser.value(quitAfter).toInt(&ok);
        if (!ok || line.quitAfterMs < 0)
            line.error = QStringLiteral("--quit-after-ms takes a number of milliseconds.");
    }
    if (parser.isSet(remoteNotification)) {
        // For invalid text or a JSON array, object() gives an empty object, so "[1]", "{}" and
        // "oops" all end in the same error.
        const QJsonDocument payload = QJsonDocument::fromJson(parser.value(remoteNotification).toUtf8());
        line.remoteNotification = payload.object().toVariantMap();
        if (!payload.isObject() || line.remoteNotification.isEmpty())
            line.error = QStringLiteral("--remote-notification takes a JSON object.");
    }
    return line;
}
