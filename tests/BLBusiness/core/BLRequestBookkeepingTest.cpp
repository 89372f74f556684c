// What a page remembers of its running requests, per service class.
#include "BLBusiness/API/BLRequestBookkeeping.h"
#include "BLBusiness/core/BusinessTestSupport.h"

namespace {

// Stands in for a real service: it records, in call order, each id it is asked to stop, so a test
// can check exactly which ids reached which instance.
class RecordingService : public BLCoreService {
public:
    QStringList stopped;
    void stopRequestWithRequestId(const QString& requestId) override { stopped << requestId; }
};

// A second concrete class, so the bookkeeping sees two service classes whose ids must not mix.
class OtherService : public RecordingService {};

} // namespace

TEST(BLRequestBookkeepingTest, AddingTheSameIdTwiceKeepsOneEntry)
{
    BLRequestBookkeeping book;
    RecordingService service;
    book.addRequest("a", &service);
    book.addRequest("a", &service);
    EXPECT_EQ(book.requestIds(&service), QStringList{"a"});
    // Adding the same id for the same service a second time leaves one id and one service entry.
    EXPECT_EQ(book.serviceArray().size(), 1);
}

TEST(BLRequestBookkeepingTest, RemovingAnIdOfAServiceNeverAddedChangesNothing)
{
    BLRequestBookkeeping book;
    RecordingService added, never;
    book.addRequest("a", &added);
    // Removing by a service that was never added, or by an id it never held, leaves the book
    // unchanged.
    book.removeRequest("a", &never);
    book.removeRequest("b", &added);
    EXPECT_EQ(book.requestIds(&added), QStringList{"a"});
    EXPECT_EQ(book.serviceArray(), QList<BLCoreService*>{&added});
}

TEST(BLRequestBookkeepingTest, AServiceLeavesWithItsLastId)
{
    BLRequestBookkeeping book;
    RecordingService first;
    OtherService second;
    book.addRequest("a", &first);
    book.addRequest("b", &first);
    book.addRequest("c", &second);
    // `first` still holds "b", so it stays listed. Only removing its last id takes it out.
    book.removeRequest("a", &first);
    EXPECT_EQ(book.serviceArray().size(), 2);
    book.removeRequest("b", &first);
    EXPECT_EQ(book.serviceArray(), QList<BLCoreService*>{&second});
    EXPECT_TRUE(book.requestIds(&first).isEmpty());
}

TEST(BLRequestBookkeepingTest, TwoServicesOfOneClassShareTheirIdsAndEachStopsThem)
{
    BLRequestBookkeeping book;
    RecordingService one, two;
    OtherService other;
    book.addRequest("a", &one);
    book.addRequest("b", &two);
    book.addRequest("c", &other);
    // Each service is asked to stop every id held for its class. Here `one` and `two` each receive
    // "a" then "b", and `other` receives only "c". Afterwards nothing is left.
    book.stopRequest();
    EXPECT_EQ(one.stopped, (QStringList{"a", "b"}));
    EXPECT_EQ(two.stopped, (QStringList{"a", "b"}));
    EXPECT_EQ(other.stopped, QStringList{"c"});
    EXPECT_TRUE(book.serviceArray().isEmpty());
    EXPECT_TRUE(book.isEmpty());
}

TEST(BLRequestBookkeepingTest, AServiceThatIsGoneIsSkippedButItsIdsAreStillStopped)
{
    BLRequestBookkeeping book;
    auto* gone = new RecordingService;
    RecordingService kept;
    book.addRequest("a", gone);
    book.addRequest("b", &kept);
    // Once deleted, `gone` drops out of `serviceArray()`. Its id "a" stays with its class, so
    // `kept`, of the same class, still stops it.
    delete gone;
    EXPECT_EQ(book.serviceArray(), QList<BLCoreService*>{&kept});
    book.stopRequest();
    EXPECT_EQ(kept.stopped, (QStringList{"a", "b"}));
}
