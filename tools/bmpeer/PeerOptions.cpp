/*
 * Turns bmpeer's command line into one PeerOptions, or into nothing with either a reason or the
 * help text. QCommandLineParser reads the options, and the checks then run in a fixed order. The
 * first check that fails ends the parse with its message, so later options go unchecked. Small
 * helpers match the phone number, the SMS code and the room id. The API root is checked before any
 * other value is read.
 */
#include "tools/bmpeer/PeerOptions.h"

#include "BLCore/BLHttpSettings.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <QUrl>

namespace bmpeer {

namespace {

// Upper bound of a --tone frequency; the bound itself is excluded.
constexpr double kMaxToneHz = 24000;
// Upper bound of --seconds, one day (86400); the bound itself is allowed.
constexpr double kMaxSeconds = 24 * 3600;

bool isMobile(const QString& text)
{
    // Exactly 11 digits with a leading 1; the pattern is anchored, so longer text or surrounding
    // spaces fail.
    static const QRegularExpression pattern(QStringLiteral("^1[0-9]{10}$"));
    return pattern.match(text).hasMatch();
}

bool isCode(const QString& text)
{
    // 4 to 8 digits, anchored at both ends.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{4,8}$"));
    return pattern.match(text).hasMatch();
}

std::optional<qint64> positiveId(const QString& text)
{
    // Text that is not a whole number, zero and negatives all give nullopt.
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id <= 0)
        return std::nullopt;
    return id;
}

} // namespace

std::optional<PeerOptions> PeerOptions::parse(const QStringList& arguments, QString* error, QString* helpText)
{
    // Writes the reason only when the caller gave somewhere to put it; the result is always empty.
    auto fail = [error](const QString& why) -> std::optional<PeerOptions> {
        if (error)
            *error = why;
        return std::nullopt;
    };

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A headless room peer: signs in, hosts or listens in a live room, prints every received room "
        "message as one JSON line and takes commands on standard input (say TEXT, burst N [MS], "
        "message CODE [JSON], send RAW, picture FILE, leave)."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    const QCommandLineOption api(QStringLiteral("api"), QStringLiteral("API root, e.g. http://127.0.0.1:PORT/api/."),
                                 QStringLiteral("url"));
    const QCommandLineOption mobile(QStringLiteral("mobile"), QStringLiteral("Phone number of the account."),
                                    QStringLiteral("number"));
    const QCommandLineOption code(QStringLiteral("code"), QStringLiteral("SMS code the service will accept."),
                                  QStringLiteral("digits"));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Hosts this room (starts it if needed)."),
                                  QStringLiteral("roomId"));
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Listens in this room."),
                                    QStringLiteral("roomId"));
    const QCommandLineOption say(QStringLiteral("say"), QStringLiteral("Comment sent once in the room."),
                                 QStringLiteral("text"));
    const QCommandLineOption tone(QStringLiteral("tone"), QStringLiteral("Microphone plays a sine of this frequency."),
                                  QStringLiteral("hz"));
    const QCommandLineOption wav(QStringLiteral("wav"),
                                 QStringLiteral("Microphone plays this WAV file (16-bit, 48 kHz), looped."),
                                 QStringLiteral("file"));
    const QCommandLineOption record(QStringLiteral("record"), QStringLiteral("Records the playout to this WAV file."),
                                    QStringLiteral("file"));
    const QCommandLineOption relay(QStringLiteral("relay"),
                                   QStringLiteral("Host: relays the room audio to the room's push address."));
    const QCommandLineOption seconds(QStringLiteral("seconds"),
                                     QStringLiteral("Leaves after this many seconds in the room (0: when told)."),
                                     QStringLiteral("s"), QStringLiteral("0"));
    const QCommandLineOption profile(QStringLiteral("profile"),
                                     QStringLiteral("Profile folder (default: a fresh temporary one)."),
                                     QStringLiteral("dir"));
    const QCommandLineOption verbose(QStringLiteral("verbose"), QStringLiteral("Logs the client's steps on stderr."));
    parser.addOptions({help, api, mobile, code, host, listen, say, tone, wav, record, relay, seconds, profile, verbose});

    // An unknown option or a missing option value fails here, with the parser's own text.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // Help wins over every other check. The text goes to *helpText, *error is left alone and the
    // result is empty, so a caller tells help from failure by which string was filled.
    if (parser.isSet(help)) {
        if (helpText)
            *helpText = parser.helpText();
        return std::nullopt;
    }
    // Only the first stray argument is named.
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().constFirst()));

    PeerOptions options;
    options.apiRoot = parser.value(api);
    const QUrl apiUrl(options.apiRoot);
    // An empty root, or one without a host such as "api/", is refused before the address check.
    if (options.apiRoot.isEmpty() || !apiUrl.isValid() || apiUrl.host().isEmpty())
        return fail(QStringLiteral("--api needs the service's API root, e.g. http://127.0.0.1:PORT/api/"));
    // BLHttpSettings decides whether the address is acceptable; the message states the rule given
    // to the user.
    if (!BLHttpSettings::isAllowedAddress(apiUrl))
        return fail(QStringLiteral("--api must be https, or plain http on a loopback host"));

    options.mobile = parser.value(mobile);
    if (!isMobile(options.mobile))
        return fail(QStringLiteral("--mobile needs 11 digits starting with 1"));
    options.code = parser.value(code);
    if (!isCode(options.code))
        return fail(QStringLiteral("--code needs the SMS code (4 to 8 digits)"));

    // True when both or neither are set, so exactly one role must be given.
    if (parser.isSet(host) == parser.isSet(listen))
        return fail(QStringLiteral("give exactly one of --host ROOMID and --listen ROOMID"));
    options.role = parser.isSet(host) ? Role::Host : Role::Listener;
    // The id is read from whichever of the two options was set.
    const auto roomId = positiveId(parser.value(parser.isSet(host) ? host : listen));
    if (!roomId)
        return fail(QStringLiteral("the room id must be a positive number"));
    options.roomId = *roomId;

    // An unset --say gives an empty text, which the peer reads as no comment.
    options.say = parser.value(say);

    if (parser.isSet(tone) && parser.isSet(wav))
        return fail(QStringLiteral("give --tone or --wav, not both"));
    if (parser.isSet(tone)) {
        bool ok = false;
        const double hz = parser.value(tone).toDouble(&ok);
        // The range is open at both ends, so 0 and 24000 are refused; text that is not a number
        // fails too.
        if (!ok || hz <= 0 || hz >= kMaxToneHz)
            return fail(QStringLiteral("--tone needs a frequency between 0 and 24000 Hz"));
        options.toneHz = hz;
    }
    // parser.value gives an empty path when --wav is not set, so the empty check only bites when
    // it was given an empty value, as in --wav "".
    options.wavPath = parser.value(wav);
    if (parser.isSet(wav) && options.wavPath.isEmpty())
        return fail(QStringLiteral("--wav needs a file"));
    options.recordPath = parser.value(record);
    if (parser.isSet(record) && options.recordPath.isEmpty())
        return fail(QStringLiteral("--record needs a file"));

    options.relay = parser.isSet(relay);
    if (options.relay && !options.isHost())
        return fail(QStringLiteral("--relay is for a host"));

    // --seconds defaults to "0", so without it the check passes and the peer stays until told to
    // leave.
    bool ok = false;
    options.seconds = parser.value(seconds).toDouble(&ok);
    if (!ok || options.seconds < 0 || options.seconds > kMaxSeconds)
        return fail(QStringLiteral("--seconds needs a number from 0 to 86400"));

    // Profile and verbose are taken as given, without checks.
    options.profileDir = parser.value(profile);
    options.verbose = parser.isSet(verbose);
    return options;
}

} // namespace bmpeer
