// Costs of the value helpers on the paths that run per request or per row:
// request-id digests, typed reads of server dictionaries, count and time
// texts of room cards.
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

#include "BLCore/BLTimeUtil.h"
#include "BLCore/NSData+BL.h"
#include "BLCore/NSDictionary+BL.h"
#include "BLCore/NSString+BL.h"
#include "platform/ManualTime.h"

namespace {

// Hashes the same 1024-character text on every run; the text is built once outside the loop, so
// only md5String is timed, and DoNotOptimize keeps the unused digest from being dropped.
void Md5OfOneKibText(benchmark::State& state)
{
    const QString text(1024, QLatin1Char('a'));
    for (auto _ : state)
        benchmark::DoNotOptimize(BLString::md5String(text));
    // The throughput figure counts 1024 per run, one per character; how many bytes md5String
    // actually hashes depends on how it encodes the text.
    state.SetBytesProcessed(state.iterations() * 1024);
}
BENCHMARK(Md5OfOneKibText);

void Md5OfOneKibData(benchmark::State& state)
{
    const QByteArray data(1024, 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(BLData::md5String(data));
    state.SetBytesProcessed(state.iterations() * 1024);
}
BENCHMARK(Md5OfOneKibData);

// Parsed again on each call. The room id is one above 2^53, past which a double no longer holds
// every integer. The price is given as text, the cover is null and the title is not ASCII.
QJsonObject roomDictionary()
{
    return QJsonDocument::fromJson(R"({
        "roomId": 9007199254740993, "uid": "1024", "title": "周末电台", "status": 1,
        "price": "12.50", "isFollow": true, "watcherCount": 123456, "cover": null,
        "startTime": 1772366400000, "desc": "<null>", "tags": [], "host": {"nickName": "波"}
    })").object();
}

void TypedDictionaryGetters(benchmark::State& state)
{
    const QJsonObject room = roomDictionary();
    // The keys are made once, so the loop times only lookups and conversions.
    const QString roomId = QStringLiteral("roomId"), title = QStringLiteral("title"),
                  status = QStringLiteral("status"), isFollow = QStringLiteral("isFollow"),
                  price = QStringLiteral("price"), cover = QStringLiteral("cover");
    // Six reads per run, matching the item count below, each over a different kind of value: a
    // large number, text, a small number, a bool, text holding a number, and null.
    for (auto _ : state) {
        benchmark::DoNotOptimize(BLDictionary::longlongForKey(room, roomId));
        benchmark::DoNotOptimize(BLDictionary::stringForKey(room, title));
        benchmark::DoNotOptimize(BLDictionary::intForKey(room, status));
        benchmark::DoNotOptimize(BLDictionary::boolForKey(room, isFollow));
        benchmark::DoNotOptimize(BLDictionary::doubleForKey(room, price));
        benchmark::DoNotOptimize(BLDictionary::stringForKey(room, cover));
    }
    state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(TypedDictionaryGetters);

void CountText(benchmark::State& state)
{
    // Runs once with 99999 and once with 123456, the largest five-digit count and a six-digit one.
    qint64 count = state.range(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(BLString::stringWithCount(count));
}
BENCHMARK(CountText)->Arg(99999)->Arg(123456);

void ClockText(benchmark::State& state)
{
    // 3661 seconds is 1 h 1 min 1 s, so no field of the clock is zero.
    for (auto _ : state)
        benchmark::DoNotOptimize(BLString::timeStringForTimeInterval(3661));
}
BENCHMARK(ClockText);

void RelativeTimeText(benchmark::State& state)
{
    platform::ManualTime time;
    // The target in milliseconds is now plus the argument in seconds: 600 puts it 600,000 ms
    // ahead, and -864000 puts it 864,000,000 ms (ten days) back.
    const double when = static_cast<double>(time.nowMs()) + state.range(0) * 1000.0;
    for (auto _ : state)
        benchmark::DoNotOptimize(BLTimeUtil::formatTimeStringBetweenNowAndTimeInterval(when));
}
// Minutes ahead (a plain text) and ten days ago (a formatted date).
BENCHMARK(RelativeTimeText)->Arg(600)->Arg(-864000);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
