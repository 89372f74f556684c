#pragma once
// JPEG bytes made for tests of what reads pictures before decoding them:
// a picture encoded as the JPEG writer does, and the same bytes with their
// last scan repeated, a legal picture whose decoding walks every block
// again for each repeat (what a hostile upload or download looks like).
//
//     const QByteArray hostile = bltest::withLastScanRepeated(bltest::jpegOf(image, true), 5000);
//     const QByteArray hidden = bltest::withJunkBeforeFirstScan(hostile);
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

namespace bltest {

inline QByteArray jpegOf(const QImage& image, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// The last scan runs from its marker to the end-of-image marker; empty
// bytes when there is none.
inline QByteArray withLastScanRepeated(const QByteArray& jpeg, int times)
{
    const qsizetype lastScan = jpeg.lastIndexOf(QByteArray("\xff\xda", 2));
    const qsizetype end = jpeg.lastIndexOf(QByteArray("\xff\xd9", 2));
    if (lastScan < 0 || end < lastScan)
        return {};
    return jpeg.left(end) + jpeg.mid(lastScan, end - lastScan).repeated(times) + jpeg.mid(end);
}

// One byte that is no marker before the first scan's: libjpeg skips it
// ("extraneous bytes before marker") and decodes every scan after it.
inline QByteArray withJunkBeforeFirstScan(const QByteArray& jpeg)
{
    QByteArray junk = jpeg;
    return junk.insert(jpeg.indexOf(QByteArray("\xff\xda", 2)), '\0');
}

} // namespace bltest
