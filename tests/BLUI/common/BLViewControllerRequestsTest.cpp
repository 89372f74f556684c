// What a page remembers of its running requests, per service class, and
// that it stops them at its end.
#include "BLBusiness/API/BLCoreService.h"
#include "BLUI/Common/BLViewController.h"

#include <QPointer>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Notes what it is asked to stop, also into a list that outlives it.
class RecordingService : public BLCoreService {
public:
    explicit RecordingService(QStringList* log = nullptr) : m_log(log) {}
    QStringList stopped;
    void stopRequestWithRequestId(const QString& requestId) override
    {
        stopped << requestId;
        if (m_log)
            *m_log << requestId;
    }

private:
    QStringList* m_log;
};

class OtherService : public RecordingService {
public:
    using RecordingService::RecordingService;
};

enum class Op { Add, Remove, Stop };

struct Step {
    Op op;
    int service = 0; // 0 and 1: one class; 2: another
    const char* requestId = "";
};

struct RequestsCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> services;                 // the recorded services, in order
    QStringList idsOfFirstClass;               // the ids recorded for services 0 and 1
    std::vector<QStringList> stoppedAfterStop; // what each service stopped when the record stops
};

} // namespace

TEST(BLViewControllerRequestsTest, ThePageRecordsIdsPerServiceClassAndStopsEachOncePerService)
{
    const RequestsCase cases[] = {
        {"the same id twice keeps one entry",
         {{Op::Add, 0, "a"}, {Op::Add, 0, "a"}},
         {0}, {"a"}, {{"a"}, {}, {}}},
        {"removing an id of a service never added changes nothing",
         {{Op::Add, 0, "a"}, {Op::Remove, 2, "a"}, {Op::Remove, 1, "a"}, {Op::Remove, 0, "b"}},
         {0}, {"a"}, {{"a"}, {}, {}}},
        {"a service leaves with its last id",
         {{Op::Add, 0, "a"}, {Op::Add, 0, "b"}, {Op::Add, 2, "c"}, {Op::Remove, 0, "a"}, {Op::Remove, 0, "b"}},
         {2}, {}, {{}, {}, {"c"}}},
        {"two services of one class share their ids and each stops them",
         {{Op::Add, 0, "a"}, {Op::Add, 1, "b"}, {Op::Add, 2, "c"}, {Op::Add, 0, "b"}},
         {0, 1, 2}, {"a", "b"}, {{"a", "b"}, {"a", "b"}, {"c"}}},
        {"a stopped record starts empty again",
         {{Op::Add, 0, "a"}, {Op::Stop}, {Op::Add, 2, "c"}},
         {2}, {}, {{"a"}, {}, {"c"}}},
    };
    for (const RequestsCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingService one, two;
        OtherService other;
        BLCoreService* services[] = {&one, &two, &other};
        BLViewController page;
        for (const Step& step : c.steps) {
            if (step.op == Op::Add)
                page.addRequest(QString::fromLatin1(step.requestId), services[step.service]);
            else if (step.op == Op::Remove)
                page.removeRequest(QString::fromLatin1(step.requestId), services[step.service]);
            else
                page.stopRequest();
        }
        QList<BLCoreService*> expected;
        for (int index : c.services)
            expected << services[index];
        EXPECT_EQ(page.serviceArray(), expected);
        EXPECT_EQ(page.requestIdsOf(&one), c.idsOfFirstClass);
        EXPECT_EQ(page.requestIdsOf(&two), c.idsOfFirstClass);

        page.stopRequest();
        EXPECT_EQ(one.stopped, c.stoppedAfterStop[0]);
        EXPECT_EQ(two.stopped, c.stoppedAfterStop[1]);
        EXPECT_EQ(other.stopped, c.stoppedAfterStop[2]);
        EXPECT_TRUE(page.serviceArray().isEmpty());
        EXPECT_TRUE(page.requestIdsOf(&other).isEmpty());
    }
}

// The page's services are its children: at its end they are still there to
// stop what the page recorded, and one that went before is skipped.
TEST(BLViewControllerRequestsTest, ThePageStopsWhatItRecordedAtItsEnd)
{
    RecordingService kept;
    auto* page = new BLViewController;
    QStringList stoppedByChild;
    auto* child = new OtherService(&stoppedByChild);
    child->setParent(page);
    auto* gone = new OtherService;
    page->addRequest(QStringLiteral("a"), &kept);
    page->addRequest(QStringLiteral("b"), child);
    page->addRequest(QStringLiteral("c"), gone);
    delete gone;
    EXPECT_EQ(page->serviceArray(), (QList<BLCoreService*>{&kept, child}));
    delete page;
    EXPECT_EQ(kept.stopped, QStringList{"a"});
    EXPECT_EQ(stoppedByChild, (QStringList{"b", "c"})) << "ids are kept per class";
}
