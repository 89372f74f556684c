// The stand-in service's picture decodes against pictures made to keep a
// decoder busy, over loopback:
//   - the time until a JPEG of 20,000 scans hidden behind a junk byte is
//     answered, and until a 1 x 1 PNG whose rows' stream runs on for 5 GB
//     (4.9 MB) is;
//   - how long an honest 256 x 256 avatar of another user, sent a second
//     after them, waits while one of each is decoding, and behind 20 such
//     PNGs of one user.
//
//   picture_work_bench
//
// It starts its own server on an ephemeral loopback port and stops exactly
// that process at the end.
#include "devserver/support/SharedServer.h"
#include "support/CraftedJpeg.h"
#include "support/CraftedPng.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkReply>

#include <cstdio>
#include <memory>

using namespace devservertest;

namespace {

constexpr auto kLongest = std::chrono::minutes(10);

struct Timed {
    Answer answer;
    double seconds = 0;
};

// The answer of a running upload, with the seconds since `clock` started.
Timed awaited(ApiClient& client, QNetworkReply* reply, const QElapsedTimer& clock)
{
    bltest::waitUntil([reply] { return reply->isFinished(); }, kLongest);
    Timed timed;
    timed.seconds = double(clock.nsecsElapsed()) / 1e9;
    timed.answer = client.finish(reply);
    return timed;
}

FilePart boardPicture(const QByteArray& bytes)
{
    return FilePart{"picFiles", "picture.bin", "image/jpeg", bytes};
}

void report(const char* what, const Timed& timed)
{
    std::printf("  %-58s %8.2f s  (answer %d)\n", what, timed.seconds, timed.answer.code);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QImage flat(2048, 2048, QImage::Format_RGB32);
    flat.fill(Qt::darkCyan);
    const QByteArray bomb =
        bltest::withJunkBeforeFirstScan(bltest::withLastScanRepeated(bltest::jpegOf(flat, true), 20000));
    const QByteArray runsOn = bltest::pngWithDataAfterItsRows(5000LL * 1000 * 1000);
    const QByteArray avatar = pngBytes(256, 7);
    std::printf("a JPEG of 20,010 scans behind a junk byte: %.0f KB; a PNG running on for 5 GB: %.2f MB\n",
                bomb.size() / 1e3, runsOn.size() / 1e6);

    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const Session listener = server.signUp();
    const QString roomId = QString::number(server.liveRoom(host).value("roomId").toInteger());
    ApiClient hostClient(server.api().base());
    ApiClient listenerClient(server.api().base());
    const auto upload = [&](ApiClient& client, const QByteArray& bytes) {
        return client.startUpload("/room/uploadBackgroundPics", {{"roomId", roomId}}, {boardPicture(bytes)},
                                  host.token);
    };
    const auto sendAvatar = [&] {
        return listenerClient.startUpload("/user/setUserInfo", {}, {{"multipartFile", "head.png", "image/png", avatar}},
                                          listener.token);
    };

    std::printf("alone:\n");
    QElapsedTimer clock;
    clock.start();
    report("the scan bomb behind a junk byte", awaited(hostClient, upload(hostClient, bomb), clock));
    clock.start();
    report("the PNG that runs on", awaited(hostClient, upload(hostClient, runsOn), clock));
    clock.start();
    report("an honest avatar", awaited(listenerClient, sendAvatar(), clock));

    std::printf("an honest avatar of another user, sent 1 s after (times from its sending):\n");
    {
        // Links of their own, opened now.
        ApiClient bombClient(server.api().base());
        ApiClient pngClient(server.api().base());
        QNetworkReply* bombReply = upload(bombClient, bomb);
        QNetworkReply* pngReply = upload(pngClient, runsOn);
        bltest::waitUntil([] { return false; }, std::chrono::seconds(1));
        clock.start();
        report("its wait beside one bomb and one such PNG", awaited(listenerClient, sendAvatar(), clock));
        report("the bomb beside it", awaited(bombClient, bombReply, clock));
        report("the PNG beside it", awaited(pngClient, pngReply, clock));
    }
    {
        // Six requests at a time from one client: four clients for twenty.
        constexpr int kQueued = 20;
        std::vector<std::unique_ptr<ApiClient>> clients;
        for (int i = 0; i < 4; ++i)
            clients.push_back(std::make_unique<ApiClient>(server.api().base()));
        QList<QPair<ApiClient*, QNetworkReply*>> queued;
        for (int i = 0; i < kQueued; ++i)
            queued.append({clients[size_t(i % 4)].get(), upload(*clients[size_t(i % 4)], runsOn)});
        bltest::waitUntil([] { return false; }, std::chrono::seconds(1));
        clock.start();
        report("its wait behind 20 such PNGs of one user", awaited(listenerClient, sendAvatar(), clock));
        int refused = 0;
        Timed last;
        for (const auto& [client, reply] : queued) {
            last = awaited(*client, reply, clock);
            refused += last.answer.code == 200 ? 0 : 1;
        }
        std::printf("  %-58s %8.2f s  (%d of %d refused)\n", "until the 20 PNGs are all answered", last.seconds,
                    refused, kQueued);
    }
    SharedServer::shutdown();
    return 0;
}
