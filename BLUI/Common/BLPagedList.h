#pragma once
// The paging of a list screen, written once: a pull-down that asks for the
// first page and replaces the rows, a pull-up that asks for the next page
// and appends, and every spinner ended.
//
// The rules: the pull-up footer is hidden until a first page has come, and
// a pull-up is not offered while a pull-down runs; a pull-down started
// during a pull-up stops the pull-up (its footer ends, its answer never
// comes); a failed pull-down keeps the rows as they were; each answer ends
// its own header or footer; failures show their message.
//
// The list keeps no page number: each list keeps its one counter where its
// page or service keeps it (the feeds' pageCount, the services' pages and
// cursors), and moves it by the one paging rule of every list
// (BLBusiness/Services/BLPagingState.h): only with a page that brought
// rows, or with a pull-down's page when it came; the lists paged by number
// stay at a short page, which the next pull-up asks for again.
//
// The screen gives the fetch of a page: it starts the request through one
// of its services (the first page for a pull-down, the next one for a
// pull-up), shows the rows when the answer is a success (replacing them
// for the first page, appending otherwise) and then tells the list the
// page's outcome through `done`. The list stops a request through the same
// service.
//
// Lifetime: a member of its screen, attached to the screen's table once
// its refresh header and footer are set. Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace platform {
class RefreshBackFooter;
class RefreshHeader;
class TableView;
} // namespace platform

class BLPagedList : public QObject {
    Q_OBJECT
public:
    // Which page a fetch asks for: the first (a pull-down) or the next.
    enum class Pull { Down, Up };

    // What a page's answer brought.
    struct Page {
        bool success = false;
        QString message;     // the failure's message
        bool isEmpty = true; // no row added (none came, or only rows shown already)
        bool noMore = false; // the last page (fewer rows than a full page)
    };
    using Done = std::function<void(const Page& page)>;
    // Starts the request of the page and returns its id; calls done once,
    // unless the request is stopped.
    using Fetch = std::function<QString(Pull pull, Done done)>;
    using Stop = std::function<void(const QString& requestId)>;

    // What differs between the lists at the end and on a failed pull-up.
    struct Rules {
        // An empty pull-up shows "没有更多数据了".
        bool toastsNoMoreData = true;
        // A failed pull-up shows its message.
        bool toastsPullUpFailure = true;
        // A page marked noMore hides the footer.
        bool noMoreHidesFooter = false;
    };

    BLPagedList(Fetch fetch, Stop stop, Rules rules);
    BLPagedList(Fetch fetch, Stop stop) : BLPagedList(std::move(fetch), std::move(stop), Rules{}) {}

    // The table whose refresh header and footer the list drives; the
    // footer is hidden until a first page has come.
    void attach(platform::TableView* table);

    void pullDown();
    void pullUp();
    // Rows already shown count as the first page (the feed's cache): a
    // pull-up may follow them.
    void firstPageShown();

    bool isPullingDown() const { return m_pullDownRunning; }
    bool isPullingUp() const { return m_pullUpRunning; }

private:
    void pullDownAnswered(const Page& page, quint64 generation);
    void pullUpAnswered(const Page& page, quint64 generation);
    void stopPullUp();
    void setFooterHidden(bool hidden);
    void endFooter();
    void endHeader();
    Done guarded(void (BLPagedList::*answered)(const Page&, quint64));

    Fetch m_fetch;
    Stop m_stop;
    Rules m_rules;
    QPointer<platform::TableView> m_table;
    bool m_hasFirstPage = false;
    // Every pull-down starts a new generation; older answers change nothing.
    quint64 m_generation = 0;
    bool m_pullDownRunning = false;
    bool m_pullUpRunning = false;
    QString m_pullDownId;
    QString m_pullUpId;
};
