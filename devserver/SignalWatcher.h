#pragma once
// Turns SIGTERM and SIGINT into a Qt signal on the main thread (through a
// socket pair, the one async-signal-safe way in).
#include <QObject>

class QSocketNotifier;

namespace devserver {

class SignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit SignalWatcher(QObject* parent = nullptr);
    ~SignalWatcher() override;
    bool isValid() const { return m_notifier != nullptr; }

signals:
    void stopRequested();

private:
    static void onSignal(int number);
    static int s_fds[2];
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace devserver
