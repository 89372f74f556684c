#pragma once
// Holds every thread of the shared thread pool until let go, so that work
// handed to the pool (a large answer read on a worker) waits behind it.
#include <QSemaphore>
#include <QThreadPool>

namespace bltest {

class BusyPool {
public:
    BusyPool()
    {
        for (int i = 0; i < QThreadPool::globalInstance()->maxThreadCount(); ++i)
            QThreadPool::globalInstance()->start([this] { m_release.acquire(); });
    }
    ~BusyPool() { letGo(); }
    BusyPool(const BusyPool&) = delete;
    BusyPool& operator=(const BusyPool&) = delete;

    // Lets the held threads go and waits until the pool has run everything
    // that waited behind them.
    void letGo()
    {
        m_release.release(QThreadPool::globalInstance()->maxThreadCount() - m_released);
        m_released = QThreadPool::globalInstance()->maxThreadCount();
        QThreadPool::globalInstance()->waitForDone();
    }

private:
    QSemaphore m_release;
    int m_released = 0;
};

} // namespace bltest
