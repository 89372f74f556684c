#pragma once
// One WebSocket link of a real-time hub: decodes the JSON requests of its
// text frames, answers them, pushes events and binary frames, and closes a
// link that keeps sending garbage. Everything runs on the main thread, like
// the rest of the service; nothing a peer sends can make it throw.
#include "hubprotocol/HubProtocol.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QWebSocket>
#include <functional>
#include <memory>

namespace devserver {

namespace hubcode = hubprotocol::code;

class HubLink : public QObject {
    Q_OBJECT
public:
    // A link that sent this many frames that could not be read is closed.
    static constexpr int kMaxBadFrames = 20;
    // The account signed in elsewhere.
    static constexpr quint16 kCloseReplaced = hubprotocol::kCloseReplaced;

    HubLink(std::unique_ptr<QWebSocket> socket, qint64 maxMessageBytes, QObject* parent = nullptr);
    ~HubLink() override;

    void reply(qint64 id, int code, QJsonObject results = {});
    void event(const QString& name, QJsonObject body = {});
    // A frame already encoded, for fan-out (encoded once, sent to many).
    void sendText(const QString& text);
    void sendBinary(const QByteArray& data);
    void close(quint16 code, const QString& reason);

    static QString encodeEvent(const QString& name, QJsonObject body);

    // The signed-in user; 0 before login.
    qint64 uid = 0;

signals:
    void request(qint64 id, const QString& op, const QJsonObject& args);
    void binary(const QByteArray& data);
    void closed();

private:
    void onText(const QString& text);
    void onBinary(const QByteArray& data);
    void badFrame(qint64 id, int code, const QString& why);

    std::unique_ptr<QWebSocket> m_socket;
    int m_badFrames = 0;
    bool m_closed = false;
};

// The ops of a hub, as a table: `ping` answers 0 at any time, `login` runs
// for any link, every other op only for a signed-in link (otherwise the
// hub's "not signed in" code). An op that throws is answered with
// `internalError`; an unknown op with kUnknownOp.
struct HubOps {
    using Op = std::function<void(HubLink* link, qint64 id, const QJsonObject& args)>;
    const char* hubName = "";
    int notSignedIn = 0;
    int internalError = 0;
    Op login;
    QHash<QString, Op> signedIn;

    void dispatch(HubLink* link, qint64 id, const QString& op, const QJsonObject& args) const;
    // Makes a link of the socket whose requests go through dispatch().
    HubLink* attach(std::unique_ptr<QWebSocket> socket, qint64 maxMessageBytes, QObject* hub) const;
};

// Reading arguments of a request: a wrong type reads as absent.
namespace hubargs {
QString text(const QJsonObject& args, const char* key);
// A whole number in [min, max] given as a JSON number or a decimal text.
std::optional<qint64> integer(const QJsonObject& args, const char* key, qint64 min, qint64 max);
} // namespace hubargs

} // namespace devserver
