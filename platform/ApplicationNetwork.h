#pragma once
// A network access manager that the application owns until it quits. Made
// when first asked for, as the application's child, it goes with its
// replies when the application is about to quit, while the event queues
// that Qt's network thread cleans up through still run: left to the
// application's end, a request on its way leaves Qt's objects behind. Asked
// for again after a quit, a new one is made. An owner that goes before the
// application lets its manager go with it. Main thread.
#include <QPointer>

class QNetworkAccessManager;

namespace platform {

class ApplicationNetwork {
public:
    ApplicationNetwork() = default;
    ~ApplicationNetwork();
    ApplicationNetwork(const ApplicationNetwork&) = delete;
    ApplicationNetwork& operator=(const ApplicationNetwork&) = delete;

    QNetworkAccessManager& manager();
    // Lets the manager go now, with its replies.
    void release();

private:
    QPointer<QNetworkAccessManager> m_manager;
};

} // namespace platform
