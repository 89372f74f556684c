/*
 * Sets up the discovery test fixture. The constructor points the HTTP settings at a loopback
 * server, clears the feed cache and swaps the discovery router table for one that appends a Jump
 * for each call; the destructor restores the router table, clears the API root and removes the
 * cache again. Each request reaches the server's handler, which uses a route whose key ends the
 * request path; unmatched paths get a 200 envelope around an empty data array. Card and cards
 * build feed records in the service's JSON shape, and pageBody wraps them as a reply body.
 */
#include "DiscoveryFixture.h"

#include "BLBusiness/API/BLAPIFilter.h"
#include "BLCore/BLHttpRequestManager.h"
#include "BLCore/BLHttpSettings.h"
#include "BLCore/NSFileManager+BL.h"
#include "platform/Profile.h"
#include "platform/ui/ProgressHud.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace discoverytest {

namespace {

QString cachePath()
{
    // removeFeedCache and the byte overload of writeFeedCache both work on this file under the
    // profile's documents directory.
    return platform::Profile::documentsPath() + QStringLiteral("/discovery/discovery");
}

} // namespace

QJsonObject Card::room() const
{
    // The keys are the field names the feed parser reads, spelled as they stand; "uid" repeats
    // hostId so the room and user parts name the same host.
    return QJsonObject{{"roomId", roomId},      {"title", title},      {"status", state},
                       {"price", price},        {"backPic", backPic},  {"onlineNumber", online},
                       {"watchNumber", watched}, {"payNumber", bought}, {"liveStartTime", startMs},
                       {"uid", hostId}};
}

QJsonObject Card::user() const
{
    return QJsonObject{{"id", hostId}, {"nickname", hostName}, {"headPortraitUrl", avatar}};
}

QJsonObject Card::record() const
{
    // Every record is built unpaid.
    return QJsonObject{{"userResp", user()}, {"roomResq", room()}, {"paid", false}};
}

QByteArray pageBody(const QJsonArray& records)
{
    // For example, pageBody({}) gives {"data":[]}, the body the handler returns for paths with no
    // route.
    return QJsonDocument(QJsonObject{{"data", records}}).toJson(QJsonDocument::Compact);
}

QJsonArray cards(int count, qint64 firstRoomId)
{
    QJsonArray records;
    // For example, cards(3, 10) yields rooms 10, 11 and 12, each titled with its id; the other
    // fields keep Card's defaults, so all share host 7.
    for (int i = 0; i < count; ++i) {
        Card card;
        card.roomId = firstRoomId + i;
        card.title = QStringLiteral("房间%1").arg(card.roomId);
        records.append(card.record());
    }
    return records;
}

DiscoveryTest::DiscoveryTest()
{
    // Clears the filter's limited-API data so that state left by an earlier test does not carry
    // over.
    BLAPIFilter::instance().cleanupAPILimitedData();
    BLHttpSettings::setApiRoot(server.apiRoot());
    // The screen under test then starts without a cached feed unless the test writes one.
    removeFeedCache();
    server.setHandler([this](const bltest::RecordedRequest& request) {
        for (auto it = routes.cbegin(); it != routes.cend(); ++it) {
            // Suffix match: a request to ".../room/homeTimeline" takes the route keyed
            // "/room/homeTimeline"; if several keys match, QHash iteration order picks one.
            if (request.path.endsWith(it.key())) {
                const bltest::CannedReply reply = it.value()(request);
                // Counts replies the server holds open; waitForRequests allows this many requests
                // to stay running.
                hung += reply.hang ? 1 : 0;
                return reply;
            }
        }
        return bltest::CannedReply::envelope(200, QStringLiteral("ok"), pageBody({}));
    });
    BLDiscoveryRoutes::Table recording;
    recording.jumpLiveRoom = [this](const BLRoom& room, const std::optional<BLUser>&, bool,
                                    BLDiscoveryRoutes::CloseBlock close, bool force,
                                    BLDiscoveryRoutes::FailureBlock failure) {
        // The close and failure blocks are kept so a test can invoke them later; hasClose is true
        // only when a close block was passed.
        jumps.append({QStringLiteral("room"), room.roomID(), force, bool(close), close, failure});
    };
    recording.jumpUserDetailViewController = [this](qint64 uid) { jumps.append({QStringLiteral("user"), uid}); };
    recording.jumpPageByAdInfo = [this](const BLAd& ad) { jumps.append({QStringLiteral("banner"), ad.linkType()}); };
    recording.jumpLivePrewViewController = [this] { jumps.append({QStringLiteral("prew")}); };
    recording.jumpAnthorListViewController = [this] { jumps.append({QStringLiteral("anthors")}); };
    recording.jumpTestDiscoveryViewController = [this] { jumps.append({QStringLiteral("global")}); };
    // Replaces the global table for the whole test; the destructor puts routerTable() back.
    BLDiscoveryRoutes::table() = recording;
}

DiscoveryTest::~DiscoveryTest()
{
    BLDiscoveryRoutes::table() = BLDiscoveryRoutes::routerTable();
    BLHttpSettings::setApiRoot(QString());
    removeFeedCache();
}

void DiscoveryTest::answer(const QString& pathSuffix, Handler handler)
{
    // Inserting an existing suffix replaces its handler.
    routes.insert(pathSuffix, std::move(handler));
}

void DiscoveryTest::answer(const QString& pathSuffix, const bltest::CannedReply& reply)
{
    // The reply is captured by value, so every matching request gets the same reply.
    answer(pathSuffix, [reply](const bltest::RecordedRequest&) { return reply; });
}

int DiscoveryTest::requestCount(const QString& pathSuffix) const
{
    return int(requestsTo(pathSuffix).size());
}

QList<bltest::RecordedRequest> DiscoveryTest::requestsTo(const QString& pathSuffix) const
{
    QList<bltest::RecordedRequest> found;
    // Scans every request the server recorded during the test, so counts are cumulative.
    for (const bltest::RecordedRequest& request : server.requests()) {
        if (request.path.endsWith(pathSuffix))
            found.append(request);
    }
    return found;
}

bool DiscoveryTest::waitForRequests(const QString& pathSuffix, int count, bltest::ScreenHarness& harness)
{
    // Bounded by waitUntil's default timeout; only this wait decides the return value.
    const bool arrived = bltest::waitUntil([&] { return requestCount(pathSuffix) >= count; });
    // The answers come back over the loopback: wait until every request
    // but those the server holds has been answered.
    bltest::waitUntil([&] { return BLHttpRequestManager::instance().runningRequestCount() <= hung; },
                      std::chrono::seconds(3));
    // Lets queued events run so the screen can apply the answers before the test checks it.
    harness.settle(std::chrono::milliseconds(100));
    return arrived;
}

QStringList DiscoveryTest::toasts(bltest::ScreenHarness& harness)
{
    QStringList texts;
    // Only visible huds count, so a dismissed toast is not reported.
    for (auto* hud : harness.window().findChildren<platform::ProgressHud*>()) {
        if (hud->isVisible())
            texts << hud->labelText();
    }
    return texts;
}

QString DiscoveryTest::field(const bltest::RecordedRequest& request, const QString& name)
{
    // A missing field and an empty one both come back as an empty string.
    return request.field(name).value_or(QString());
}

void removeFeedCache()
{
    QFile::remove(cachePath());
}

void writeFeedCache(const QByteArray& bytes)
{
    // The parent directory is created first because opening the file for writing does not create
    // it.
    QDir().mkpath(QFileInfo(cachePath()).absolutePath());
    QFile file(cachePath());
    // ASSERT_TRUE in a void helper returns from the helper only; the calling test keeps running
    // with the failure recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void writeFeedCache(const QJsonArray& records)
{
    ASSERT_TRUE(BLFileManager::saveArray(records, QStringLiteral("discovery"), QStringLiteral("discovery")));
}

} // namespace discoverytest
