// What each crafted picture (tests/support/CraftedPictures.h) costs on
// both ends: the client's decode for a screen of 1242 x 2208 covered, as
// the image loader asks for a picture shown without a size, and the
// stand-in service's check and store of it as an avatar. For each row:
// refused or shown, the time, and the peak of resident memory over what
// was resident before. Two rows more run the PNGs' streams on for 5 GB
// (5 MB to download), as a hostile server or user would send them, and
// more lead a photo with 256 KiB to 4 MiB of one marker, beside honest
// photos of as many bytes: time in step with the bytes, whatever they hold.
// Progressive JPEGs whose one scan repeats stand beside honest ones of as
// many pixels.
//
//   crafted_pictures_bench
//
//   crafted_pictures_bench "run on"     only the rows whose name has the text
//
// Everything runs in this process; nothing touches the network.
#include "devserver/ApiError.h"
#include "devserver/PictureCheck.h"
#include "platform/ImageDecoder.h"

#include "support/CraftedPictures.h"
#include "support/PeakMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kRuns = 3;

struct Cost {
    double ms = 0;       // the quickest run
    double peakMiB = 0;  // the largest
    QString outcome;
};

Cost measure(const std::function<QString()>& run)
{
    Cost cost;
    cost.ms = 1e12;
    for (int i = 0; i < kRuns; ++i) {
        const long before = bltest::restartPeakResident();
        QElapsedTimer clock;
        clock.start();
        cost.outcome = run();
        cost.ms = std::min(cost.ms, double(clock.nsecsElapsed()) / 1e6);
        cost.peakMiB = std::max(cost.peakMiB, double(bltest::peakResidentKiB() - before) / 1024);
    }
    return cost;
}

QString onTheClient(const QByteArray& bytes)
{
    const platform::ImageDecodeSize screen{bltest::screenCovered(), Qt::KeepAspectRatioByExpanding};
    const auto decoded = platform::ImageDecoder::decode(bytes, screen);
    if (decoded.image.isNull())
        return decoded.error;
    return QStringLiteral("%1x%2").arg(decoded.image.width()).arg(decoded.image.height());
}

QString atTheStandIn(const QByteArray& bytes)
{
    using devserver::PictureCheck;
    try {
        const auto picture = PictureCheck::decode(bytes, PictureCheck::kAvatarSide);
        const QByteArray stored = PictureCheck::encode(picture, PictureCheck::kAvatarSide);
        return QStringLiteral("200 %1 bytes").arg(stored.size());
    } catch (const devserver::ApiError& error) {
        return QString::number(error.code());
    }
}

// Floods of one marker after the start of a small photo, each beside an
// honest photo of about as many bytes: a decode's time grows with its
// bytes alike, whatever marker makes them. libjpeg skips most markers;
// those it keeps (APP1 for the orientation, APP2 for the colour profile)
// once cost time growing with the square of their count.
QList<bltest::CraftedPicture> markerFloods()
{
    struct Flood {
        const char* name;
        QByteArray segment;
    };
    const QByteArray table(64, '\1');
    const QList<Flood> floods = {
        {"empty APP1 markers", bltest::emptyAppMarker(1)},
        {"empty APP2 markers", bltest::emptyAppMarker(2)},
        {"empty APP0 markers", bltest::emptyAppMarker(0)},
        {"empty APP14 markers", bltest::emptyAppMarker(14)},
        {"empty comments", QByteArray("\xff\xfe\x00\x02", 4)},
        {"quantisation tables", QByteArray("\xff\xdb\x00\x43\x00", 5) + table},
        {"empty Huffman tables", QByteArray("\xff\xc4\x00\x13\x00", 5) + QByteArray(16, '\0')},
        {"restart intervals", QByteArray("\xff\xdd\x00\x04\x00\x00", 6)},
        {"fill bytes", QByteArray("\xff")},
        {"junk (FF 00)", QByteArray("\xff\x00", 2)},
    };
    const QByteArray photo = bltest::photoWithOrientation(6);
    QList<bltest::CraftedPicture> rows;
    for (const int kib : {256, 1024, 4096}) {
        for (const Flood& flood : floods) {
            rows.append({QStringLiteral("a photo led by %1 KiB of %2").arg(kib).arg(QLatin1String(flood.name)),
                         bltest::jpegLedBy(flood.segment, kib * 1024LL, photo), {}, {}, 200, {}, 0, false});
        }
        rows.append({QStringLiteral("an honest photo of about %1 KiB").arg(kib),
                     bltest::noisyJpegOfAbout(kib * 1024LL), {}, {}, 200, {}, 0, false});
    }
    return rows;
}

// --- Scans out of proportion to the picture ------------------------------
// Progressive JPEGs of 4096 x 4096 (the largest the stand-in takes) in one
// colour whose one scan, covering every block of its components, repeats up to 64
// scans in all (within the count either end takes), each beside an honest
// progressive photo of as many pixels in the same coding: a decode's time
// in step with its pixels, whatever its scans.
QList<bltest::CraftedPicture> repeatedScans()
{
    using bltest::Coding;
    const QImage photo = bltest::smoothPhoto(QSize(4096, 4096));
    QList<bltest::CraftedPicture> rows;
    const auto row = [&rows](const QString& name, const QByteArray& bytes) {
        rows.append({name, bytes, {}, {}, 200, {}, 0, false});
    };
    for (const Coding coding : {Coding::Arithmetic, Coding::Huffman}) {
        const QString kind = coding == Coding::Arithmetic ? QStringLiteral("an arithmetic-coded")
                                                          : QStringLiteral("a Huffman-coded");
        const QByteArray flat = bltest::progressiveJpegOf(bltest::flatPhoto(photo.size()), coding);
        const QByteArray honest = bltest::progressiveJpegOf(photo, coding);
        row(kind + QStringLiteral(" 4096 x 4096 JPEG, its DC scan repeated 54 times"),
            bltest::withScanRepeated(flat, 0, 54));
        row(kind + QStringLiteral(" 4096 x 4096 JPEG, its first brightness scan repeated 54 times"),
            bltest::withScanRepeated(flat, 1, 54));
        row(kind + QStringLiteral(" honest progressive photo of 4096 x 4096"), honest);
        row(kind + QStringLiteral(" honest photo of 4096 x 4096 in optimised scans"),
            bltest::progressiveJpegOf(photo, coding, bltest::longestHonestScript()));
    }
    return rows;
}
// --- end of the scans' rows ------------------------------------------------

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<bltest::CraftedPicture> rows = bltest::craftedPictures();
    constexpr qint64 kFiveGB = 5000LL * 1000 * 1000;
    const QString tooMuch = QStringLiteral("too much image data");
    rows.append({"a PNG whose first IDAT is empty, run on for 5 GB", bltest::pngWithEmptyFirstIdat(kFiveGB), {},
                 tooMuch, 413, {}, 0, false});
    rows.append({"a PNG whose IDAT ends where 16 KiB are inflated, run on for 5 GB",
                 bltest::pngWithIdatEndingAt16KiB(kFiveGB), {}, tooMuch, 413, {}, 0, false});
    rows.append({"a 1 x 1 PNG whose rows run on for 5 GB", bltest::pngWithDataAfterItsRows(kFiveGB), {}, tooMuch,
                 413, {}, 0, false});
    rows += markerFloods();
    rows += repeatedScans();
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    std::printf("%-62s %9s | %-20s %9s %9s | %-16s %9s %9s\n", "picture", "KB", "client", "ms", "peak MiB",
                "stand-in", "ms", "peak MiB");
    for (const bltest::CraftedPicture& row : rows) {
        if (!row.name.contains(only))
            continue;
        const Cost client = measure([&] { return onTheClient(row.bytes); });
        const Cost standIn = measure([&] { return atTheStandIn(row.bytes); });
        std::printf("%-62s %9.1f | %-20s %9.2f %9.1f | %-16s %9.2f %9.1f\n", qPrintable(row.name),
                    double(row.bytes.size()) / 1e3, qPrintable(client.outcome), client.ms, client.peakMiB,
                    qPrintable(standIn.outcome), standIn.ms, standIn.peakMiB);
    }
    return 0;
}
