#pragma once
// Bounds what Qt's network thread reads of one answer ahead of the main
// thread, for any method:
//
//   QNetworkReply* reply = manager.post(request, body);
//   platform::ReadAheadLimit::apply(reply, 256 * 1024);
//
// QNetworkReply::setReadBufferSize reaches the network thread only once the
// exchange has started there. A request without a body starts as its reply
// is made, so a size set right after reaches it in time; a request with a
// body starts a turn or two of the loop later, and a size set before that
// is lost: the network thread then reads the whole answer as fast as the
// peer sends it, however long, and queues it all for the main thread. So
// the size is set at once and again right after the exchange starts, which
// Qt's HTTP reply announces by a signal of its own (startHttpRequest), a
// turn of the main loop before its answer can have come. A reply without
// that signal (no HTTP) keeps the size set at once. Main thread, like the
// reply; the limit is the reply's child.
#include <QObject>

class QNetworkReply;

namespace platform {

class ReadAheadLimit : public QObject {
    Q_OBJECT

public:
    static void apply(QNetworkReply* reply, qint64 bytes);

private slots:
    void exchangeStarted();

private:
    ReadAheadLimit(QNetworkReply* reply, qint64 bytes);

    QNetworkReply* m_reply;
    qint64 m_bytes;
};

} // namespace platform
