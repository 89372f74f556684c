#pragma once
// The command line of bemolive-devserver.
#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <optional>

namespace devserver {

struct ServerOptions {
    enum class Seed { Empty, Demo };

    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 0;
    QString dataDir; // empty: a temporary folder, removed at exit
    Seed seed = Seed::Empty;
    std::optional<QString> smsCode;
    bool devControls = false;
    int rtmpPort = 1935;
    // The RTMP server's record folder: when set, its notices of finished
    // recordings ("/rtmp/record_done") become the lives' recordings.
    QString recordDir;
    // Empty: the secret kept in the data folder (made at first start).
    QByteArray signSecret;
    QByteArray storeSecret;
    QByteArray paySecret;
    // Shared with the outside payment service only: it signs its notices.
    QByteArray payNotifySecret;
    // Shared with the RTMP server's configuration (see RtmpKeys).
    QByteArray rtmpSecret;
    bool verbose = false;
    // How long a link may stay idle, or take to send one request.
    int linkTimeoutSeconds = 15;
    // What the bodies of the requests under way may hold in all, in MiB.
    int maxBodyMemoryMib = 64;
    // What the uploaded pictures waiting for their decode may hold in all, in MiB.
    int maxPictureMemoryMib = 128;
    // The one application the push hub knows; the client's development
    // settings by default.
    QString pushAppId = QStringLiteral("Bm7LiveDevPushAppId21");
    QString pushAppKey = QStringLiteral("Bm7LiveDevPushAppKey22");

    // The options, or nothing with a reason (a non-loopback address among them).
    static std::optional<ServerOptions> parse(const QStringList& arguments, QString* error);
    // "HOST:PORT" with HOST 127.x.x.x, localhost or [::1].
    static bool parseListen(const QString& text, QHostAddress* address, quint16* port, QString* error);
};

} // namespace devserver
