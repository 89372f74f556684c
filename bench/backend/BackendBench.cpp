// Decoding a home-feed page into models (alone, and with the request
// layers' work on the way), and deriving request ids.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include "BLBusiness/API/BLAPICoreManager.h"
#include "BLBusiness/Models/BLDiscovery.h"
#include "BLCore/BLHttpLog.h"
#include "BLCore/BLHttpRequestManager.h"
#include "BLCore/BLJsonDocument.h"

namespace {

QByteArray homeFeedPage(int entries)
{
    QJsonArray data;
    for (int i = 0; i < entries; ++i) {
        const QJsonObject user{{"id", qint64(9007199254740993LL) + i},
                               {"nickname", QStringLiteral("主播%1").arg(i)},
                               {"headPortraitUrl", QStringLiteral("https://img.example/avatar/%1.png").arg(i)},
                               {"introduction", QStringLiteral("一段不长的自我介绍，用来占一些字节。")},
                               {"gender", 1},
                               {"source", 0},
                               {"isAnchor", true},
                               {"isFollowed", false},
                               {"statisticInfo", QJsonObject{{"diamondNumber", 10}, {"gold", 20}, {"roomNumber", 3},
                                                             {"concernNumber", 40}, {"followerNumber", 5000}}}};
        const QJsonObject room{{"roomId", qint64(880000000000LL) + i},
                               {"shortRoomId", 100000 + i},
                               {"uid", qint64(9007199254740993LL) + i},
                               {"title", QStringLiteral("今晚聊聊音乐与生活 %1").arg(i)},
                               {"introduce", QStringLiteral("直播简介，介绍这场直播会聊些什么内容。")},
                               {"price", i % 3 == 0 ? 0.0 : 9.9},
                               {"liveStartTime", qint64(1700000000000LL) + i * 60000},
                               {"actualTime", qint64(1700000000000LL)},
                               {"backPic", QStringLiteral("https://img.example/cover/%1.jpg").arg(i)},
                               {"backPicSmall", QStringLiteral("https://img.example/cover/%1_s.jpg").arg(i)},
                               {"status", 4},
                               {"payNumber", 12},
                               {"watchNumber", 345},
                               {"onlineNumber", 67},
                               {"likeCount", 890},
                               {"paid", false},
                               {"videoUrl", ""},
                               {"isImmeStart", true}};
        data.append(QJsonObject{{"paid", i % 2 == 0}, {"userResp", user}, {"roomResq", room}});
    }
    const QJsonObject envelope{{"h", QJsonObject{{"code", 200}, {"msg", "ok"}, {"time", qint64(1700000000000LL)}}},
                               {"b", QJsonObject{{"data", data}, {"cursor", 20}}}};
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}

// A page of that many entries where every `every`-th title is 300,000
// characters long.
QByteArray pageWithLongTitles(int entries, int every)
{
    QJsonObject envelope = QJsonDocument::fromJson(homeFeedPage(entries)).object();
    QJsonObject body = envelope.value(QLatin1String("b")).toObject();
    QJsonArray data = body.value(QLatin1String("data")).toArray();
    for (qsizetype i = 0; i < data.size(); i += every) {
        QJsonObject entry = data[i].toObject();
        QJsonObject room = entry.value(QLatin1String("roomResq")).toObject();
        room.insert(QLatin1String("title"), QString(300000, QLatin1Char('x')));
        entry.insert(QLatin1String("roomResq"), room);
        data[i] = entry;
    }
    body.insert(QLatin1String("data"), data);
    envelope.insert(QLatin1String("b"), body);
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}

// Through a QJsonDocument, as every other answer is decoded.
void BM_DecodeHomeFeedPage(benchmark::State& state)
{
    const QByteArray bytes = homeFeedPage(20);
    for (auto _ : state) {
        const auto json = BLHttpRequestManager::jsonObjectFromData(bytes);
        const BLAPIResult result = BLAPICoreManager::resultWithJson(*json);
        const QList<BLDiscovery> entries =
            BLDiscovery::parseWithDiscoveryDictArray(result.data().toObject().value(QLatin1String("data")).toArray());
        benchmark::DoNotOptimize(entries.size());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["page_bytes"] = double(bytes.size());
}
BENCHMARK(BM_DecodeHomeFeedPage);

// Read in place, as the feed is.
void BM_DecodeHomeFeedPageInPlace(benchmark::State& state)
{
    const QByteArray bytes = homeFeedPage(20);
    for (auto _ : state) {
        BLAPIResult result;
        const QList<BLDiscovery> entries = BLDiscovery::parseFeedAnswer(bytes, result);
        benchmark::DoNotOptimize(entries.size());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeHomeFeedPageInPlace);

// A hostile answer: a page of 20,000 entries whose titles are 300,000
// characters each in every hundredth entry; the models keep what no real
// answer exceeds.
void BM_DecodeOversizedFeedPageInPlace(benchmark::State& state)
{
    const QByteArray bytes = pageWithLongTitles(20000, 100);
    for (auto _ : state) {
        BLAPIResult result;
        const QList<BLDiscovery> entries = BLDiscovery::parseFeedAnswer(bytes, result);
        benchmark::DoNotOptimize(entries.size());
        state.counters["entries"] = double(entries.size());
    }
    state.counters["page_bytes"] = double(bytes.size());
}
BENCHMARK(BM_DecodeOversizedFeedPageInPlace)->Unit(benchmark::kMillisecond);

// How the answer log was made before it copied the answer's text: JSON
// written again from the parsed document (here without the masking walk,
// so the figure is the least that way cost).
QString answerWrittenAgain(const QJsonDocument& document)
{
    return QString::fromUtf8(QJsonDocument(document.object()).toJson(QJsonDocument::Compact));
}

// The whole road of a feed page on the main thread, from the answer's
// bytes to the page's models, as the layers took it before the feed read
// its answers in place: the request parses the answer and logs it masked,
// the request manager keeps the object, the API core reads the envelope
// and the feed service maps the entries.
void BM_FeedRoadThroughDocument(benchmark::State& state)
{
    const QByteArray bytes = homeFeedPage(20);
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        const std::string logged = answerWrittenAgain(document).toStdString();
        const auto json = BLHttpRequestManager::jsonObjectFromDocument(document);
        const BLAPIResult result = BLAPICoreManager::resultWithJson(*json);
        const QJsonArray entries = result.data().toObject().value(QLatin1String("data")).toArray();
        const QList<BLDiscovery> models = BLDiscovery::parseWithDiscoveryDictArray(entries);
        benchmark::DoNotOptimize(logged.size());
        benchmark::DoNotOptimize(models.size());
    }
}
BENCHMARK(BM_FeedRoadThroughDocument);

// The same road now: the request logs a masked copy of the answer's text
// and hands the bytes on, and the feed service reads them in place.
void BM_FeedRoadInPlace(benchmark::State& state)
{
    const QByteArray bytes = homeFeedPage(20);
    for (auto _ : state) {
        const std::string logged = BLHttpLog::answerBody(bytes).toStdString();
        BLAPIResult result;
        const QList<BLDiscovery> models = BLDiscovery::parseFeedAnswer(bytes, result);
        benchmark::DoNotOptimize(logged.size());
        benchmark::DoNotOptimize(models.size());
    }
}
BENCHMARK(BM_FeedRoadInPlace);

// The masked answer log alone, both ways.
void BM_AnswerLogThroughDocument(benchmark::State& state)
{
    const QByteArray bytes = homeFeedPage(20);
    for (auto _ : state)
        benchmark::DoNotOptimize(answerWrittenAgain(QJsonDocument::fromJson(bytes)).size());
}
BENCHMARK(BM_AnswerLogThroughDocument);

void BM_AnswerLogCopied(benchmark::State& state)
{
    const QByteArray bytes = homeFeedPage(20);
    for (auto _ : state)
        benchmark::DoNotOptimize(BLHttpLog::answerBody(bytes).size());
}
BENCHMARK(BM_AnswerLogCopied);

// The two parses alone.
void BM_ParseHomeFeedPageDocument(benchmark::State& state)
{
    const QByteArray bytes = homeFeedPage(20);
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes).isObject());
}
BENCHMARK(BM_ParseHomeFeedPageDocument);

void BM_ParseHomeFeedPageInPlace(benchmark::State& state)
{
    const QByteArray bytes = homeFeedPage(20);
    for (auto _ : state) {
        const BLJsonDocument document(bytes);
        benchmark::DoNotOptimize(document.isRead());
    }
}
BENCHMARK(BM_ParseHomeFeedPageInPlace);

// The models alone, from an already parsed page.
void BM_HomeFeedModelsOnly(benchmark::State& state)
{
    const QJsonArray data = QJsonDocument::fromJson(homeFeedPage(20)).object()["b"].toObject()["data"].toArray();
    for (auto _ : state) {
        const QList<BLDiscovery> entries = BLDiscovery::parseWithDiscoveryDictArray(data);
        benchmark::DoNotOptimize(entries.size());
    }
}
BENCHMARK(BM_HomeFeedModelsOnly);

// A hostile answer within the size limit, as a list answer that is read
// through a document: 20,000 entries (argument 0), or 100 entries whose
// titles are 300,000 characters each (argument 1).
QByteArray hostileListAnswer(bool hugeStrings)
{
    return hugeStrings ? pageWithLongTitles(100, 1) : homeFeedPage(20000);
}

// The main thread's part of a list answer once it is a document: the
// envelope, then the models.
qsizetype modelsOf(const QJsonDocument& document)
{
    const auto json = BLHttpRequestManager::jsonObjectFromDocument(document);
    const BLAPIResult result = BLAPICoreManager::resultWithJson(*json);
    return BLDiscovery::parseWithDiscoveryDictArray(result.data().toObject().value(QLatin1String("data")).toArray())
        .size();
}

// What the main thread does with such an answer from the request to the
// models: parsing it itself (as every answer was read, argument 1 = 0), or
// after a worker parsed it (a request does so above
// BLHttpRequest::kMainThreadParseBytes, argument 1 = 1).
void BM_HostileAnswerOnTheMainThread(benchmark::State& state)
{
    const QByteArray bytes = hostileListAnswer(state.range(0) != 0);
    const bool parsedOnAWorker = state.range(1) != 0;
    const QJsonDocument parsed = QJsonDocument::fromJson(bytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(modelsOf(parsedOnAWorker ? parsed : QJsonDocument::fromJson(bytes)));
    state.counters["answer_bytes"] = double(bytes.size());
}
BENCHMARK(BM_HostileAnswerOnTheMainThread)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"hugeStrings", "parsedOnAWorker"})
    ->Unit(benchmark::kMillisecond);

void BM_RequestIdWithParameters(benchmark::State& state)
{
    const QJsonObject parameters{{"uid", "9007199254740993"}, {"pageNo", 3}, {"pageSize", 20}};
    const QString path = QStringLiteral("/room/homeTimeline");
    for (auto _ : state)
        benchmark::DoNotOptimize(BLHttpRequestManager::generateRequestIDWithPassKey(path, parameters));
}
BENCHMARK(BM_RequestIdWithParameters);

void BM_RequestIdWithoutParameters(benchmark::State& state)
{
    const QString path = QStringLiteral("/room/homepage");
    for (auto _ : state)
        benchmark::DoNotOptimize(BLHttpRequestManager::generateRequestIDWithPassKey(path, {}));
}
BENCHMARK(BM_RequestIdWithoutParameters);

} // namespace

BENCHMARK_MAIN();
