/*
 * Turns the command line into a ServerOptions, checking each value in turn and stopping at the
 * first bad one with a reason in *error. parse declares every option on a QCommandLineParser, then
 * fills a default-constructed ServerOptions field by field, so an option left out keeps the
 * struct's default. parseListen splits and vets the "--listen" text on its own and writes its
 * outputs only once every check has passed. Help text and stray positional arguments also come
 * back as nothing, with the text in *error.
 */
#include "devserver/ServerOptions.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace devserver {

bool ServerOptions::parseListen(const QString& text, QHostAddress* address, quint16* port, QString* error)
{
    // The last colon is taken so that an IPv6 host keeps its own colons: "[::1]:8080" splits
    // before 8080 and leaves "[::1]". No colon, or one in front (":8080"), leaves no host and is
    // refused.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) {
        *error = QStringLiteral("--listen wants HOST:PORT, got \"%1\"").arg(text);
        return false;
    }
    QString host = text.left(colon);
    // The brackets come off because QHostAddress::setAddress takes the bare form "::1".
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // QHostAddress does not parse a host name, so "localhost" is mapped to the IPv4 loopback
    // before the address check.
    if (host == QLatin1String("localhost"))
        host = QStringLiteral("127.0.0.1");
    bool ok = false;
    // toUInt fails on an empty or non-numeric port; "0" passes, which the option's help describes
    // as picking a free port.
    const uint number = text.mid(colon + 1).toUInt(&ok);
    if (!ok || number > 65535) {
        *error = QStringLiteral("--listen has a bad port in \"%1\"").arg(text);
        return false;
    }
    QHostAddress parsed;
    if (!parsed.setAddress(host)) {
        *error = QStringLiteral("--listen has a bad address in \"%1\"").arg(text);
        return false;
    }
    if (!parsed.isLoopback()) {
        *error = QStringLiteral("refusing to listen on %1: loopback addresses only").arg(host);
        return false;
    }
    *address = parsed;
    *port = quint16(number);
    return true;
}

std::optional<ServerOptions> ServerOptions::parse(const QStringList& arguments, QString* error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in of the live-broadcasting service"));
    parser.addHelpOption();
    // With a default value, a command line without --listen still goes through parseListen.
    const QCommandLineOption listen("listen", "Loopback address and port (port 0 picks a free one).", "host:port",
                                    "127.0.0.1:0");
    const QCommandLineOption data("data", "Folder of the SQLite database and the stored files.", "dir");
    const QCommandLineOption seed("seed", "Data of a new database: demo or empty.", "kind", "empty");
    const QCommandLineOption sms("sms-code", "Every SMS code is this 4-digit code.", "code");
    const QCommandLineOption dev("dev-controls", "Serve the /dev/ development controls.");
    const QCommandLineOption rtmp("rtmp-port", "Port of the RTMP push addresses.", "port", "1935");
    const QCommandLineOption record("record-dir", "The RTMP server's record folder; take its record-done notices.",
                                    "dir");
    const QCommandLineOption sign("sign-secret", "HMAC secret of the real-time signatures.", "secret");
    const QCommandLineOption store("store-secret", "HMAC secret of the development store receipts.", "secret");
    const QCommandLineOption pay("pay-secret", "HMAC secret of the outside payment order texts.", "secret");
    const QCommandLineOption payNotify("pay-notify-secret", "HMAC secret of the outside payment service's notices.",
                                       "secret");
    const QCommandLineOption rtmpSecret("rtmp-secret", "Key of the RTMP server's requests and root of stream keys.",
                                        "secret");
    const QCommandLineOption verbose("verbose", "Log every request.");
    const QCommandLineOption timeout("link-timeout", "Seconds a link may stay idle or take to send a request.",
                                     "seconds", "15");
    const QCommandLineOption bodyMemory("max-body-memory", "MiB the bodies of the requests under way may hold in all.",
                                        "MiB", "64");
    const QCommandLineOption pictureMemory("max-picture-memory",
                                           "MiB the uploaded pictures waiting for their decode may hold in all.", "MiB",
                                           "128");
    const QCommandLineOption pushAppId("push-app-id", "Application id the push hub accepts.", "id");
    const QCommandLineOption pushAppKey("push-app-key", "Application key the push hub accepts.", "key");
    parser.addOptions({listen, data, seed, sms, dev, rtmp, record, sign, store, pay, payNotify, rtmpSecret, verbose, timeout,
                       bodyMemory, pictureMemory, pushAppId, pushAppKey});
    // parse, unlike process, does not exit on a bad option, so the error text reaches the caller.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    // Help takes the same path as a failure: nothing returned, the help text in *error.
    if (parser.isSet("help")) {
        *error = parser.helpText();
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected arguments: %1").arg(parser.positionalArguments().join(' '));
        return std::nullopt;
    }

    ServerOptions options;
    if (!parseListen(parser.value(listen), &options.address, &options.port, error))
        return std::nullopt;
    options.dataDir = parser.value(data);
    const QString seedKind = parser.value(seed);
    // "empty" leaves the default Seed::Empty; any other word, including a different case, is
    // refused.
    if (seedKind == QLatin1String("demo")) {
        options.seed = Seed::Demo;
    } else if (seedKind != QLatin1String("empty")) {
        *error = QStringLiteral("--seed is demo or empty, not \"%1\"").arg(seedKind);
        return std::nullopt;
    }
    if (parser.isSet(sms)) {
        // Anchored, so "12345" or " 1234" fails; static, so the pattern is built once.
        static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
        if (!fourDigits.match(parser.value(sms)).hasMatch()) {
            *error = QStringLiteral("--sms-code must be 4 digits");
            return std::nullopt;
        }
        options.smsCode = parser.value(sms);
    }
    options.devControls = parser.isSet(dev);
    bool ok = false;
    // Unlike the --listen port, 0 is refused here: the RTMP port must name a real port, 1 to
    // 65535.
    options.rtmpPort = parser.value(rtmp).toInt(&ok);
    if (!ok || options.rtmpPort <= 0 || options.rtmpPort > 65535) {
        *error = QStringLiteral("--rtmp-port must be a port number");
        return std::nullopt;
    }
    // Unset, recordDir stays empty and recordings stay off; "--record-dir=" is refused, since an
    // empty folder would read as the option not being given.
    if (parser.isSet(record)) {
        options.recordDir = parser.value(record);
        if (options.recordDir.isEmpty()) {
            *error = QStringLiteral("--record-dir must name a folder");
            return std::nullopt;
        }
    }
    // Pairs each secret option with its field so that one rule covers all five.
    const std::pair<const QCommandLineOption*, QByteArray*> secrets[] = {
        {&sign, &options.signSecret},           {&store, &options.storeSecret},
        {&pay, &options.paySecret},             {&payNotify, &options.payNotifySecret},
        {&rtmpSecret, &options.rtmpSecret},
    };
    for (const auto& [option, secret] : secrets) {
        *secret = parser.value(*option).toUtf8();
        if (parser.isSet(*option) && secret->isEmpty()) {
            *error = QStringLiteral("secrets may not be empty");
            return std::nullopt;
        }
    }
    options.verbose = parser.isSet(verbose);
    // ok is set afresh by each toInt call, so reusing it is sound.
    options.linkTimeoutSeconds = parser.value(timeout).toInt(&ok);
    if (!ok || options.linkTimeoutSeconds < 1 || options.linkTimeoutSeconds > 3600) {
        *error = QStringLiteral("--link-timeout must be 1 to 3600 seconds");
        return std::nullopt;
    }
    options.maxBodyMemoryMib = parser.value(bodyMemory).toInt(&ok);
    if (!ok || options.maxBodyMemoryMib < 1 || options.maxBodyMemoryMib > 4096) {
        *error = QStringLiteral("--max-body-memory must be 1 to 4096 MiB");
        return std::nullopt;
    }
    options.maxPictureMemoryMib = parser.value(pictureMemory).toInt(&ok);
    if (!ok || options.maxPictureMemoryMib < 1 || options.maxPictureMemoryMib > 4096) {
        *error = QStringLiteral("--max-picture-memory must be 1 to 4096 MiB");
        return std::nullopt;
    }
    // Defaults are overwritten only when the option is given; the check below then refuses an
    // explicitly empty id or key.
    if (parser.isSet(pushAppId))
        options.pushAppId = parser.value(pushAppId);
    if (parser.isSet(pushAppKey))
        options.pushAppKey = parser.value(pushAppKey);
    if (options.pushAppId.isEmpty() || options.pushAppKey.isEmpty()) {
        *error = QStringLiteral("the push application's id and key may not be empty");
        return std::nullopt;
    }
    return options;
}

} // namespace devserver
