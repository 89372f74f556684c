// Room messages on the receiving side: one message from its bytes to the
// comment list's line (the sender's check, the decoding, the line text and
// the row's measured height). Goal: under 20 µs.
#include "BLUI/Live/BLLiveCommentCell.h"
#include "realtime/BLRoomMessage.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

void BM_RoomMessageToListLine(benchmark::State& state)
{
    BMIMMessage received;
    received.type = BMIMMessage::Custom;
    received.from = QStringLiteral("12345");
    received.customData = BLRoomMessage::build(
        BLRoomMessageTypeComment, {QStringLiteral("12345"), QStringLiteral("小明"), QStringLiteral("http://127.0.0.1/a.png")},
        QJsonValue(QStringLiteral("今天的节目真好听，主播加油！")));
    for (auto _ : state) {
        BLRoomMessage::Verdict verdict = BLRoomMessage::check(received, QStringLiteral("7"));
        verdict.message.contentText = verdict.object.value(QLatin1String(BLMessage::kKeyContent)).toString();
        benchmark::DoNotOptimize(BLLiveCommentCell::lineText(verdict.message));
        benchmark::DoNotOptimize(BLLiveCommentCell::heightForCellWithMessage(verdict.message, 313));
    }
}
BENCHMARK(BM_RoomMessageToListLine)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
