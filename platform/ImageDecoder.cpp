#include "platform/ImageDecoder.h"

#include <QImageIOHandler>
#include <QImageReader>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// The picture's bytes as a device that stops giving them once the decode
// is to be dropped. Not a QBuffer, so that the JPEG reader takes the bytes
// a few KiB at a time and asks again between its passes.
class StoppableBytes final : public QIODevice {
public:
    StoppableBytes(const QByteArray& data, const ImageDecoder::ShouldStop& shouldStop)
        : m_data(data), m_shouldStop(shouldStop)
    {
    }
    bool stopped() const { return m_stopped; }
    qint64 size() const override { return m_data.size(); }

protected:
    qint64 readData(char* out, qint64 maxSize) override
    {
        if (m_stopped || (m_shouldStop && m_shouldStop())) {
            m_stopped = true;
            return -1;
        }
        const qint64 count = std::clamp<qint64>(m_data.size() - pos(), 0, std::min(maxSize, kMaxRead));
        std::memcpy(out, m_data.constData() + pos(), size_t(count));
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // Readers that ask for everything at once still ask again this often.
    static constexpr qint64 kMaxRead = 64 * 1024;

    const QByteArray& m_data;
    const ImageDecoder::ShouldStop& m_shouldStop;
    bool m_stopped = false;
};

QString jpegError(imageformat::JpegDecoder::Failure failure)
{
    using Failure = imageformat::JpegDecoder::Failure;
    switch (failure) {
    case Failure::None: return {};
    case Failure::NotAJpeg: return QStringLiteral("not an image");
    case Failure::TooLarge: return QStringLiteral("image too large");
    case Failure::TooManyScans: return QStringLiteral("too many scans");
    case Failure::Stopped: return QStringLiteral("stopped");
    }
    return QStringLiteral("not an image");
}

} // namespace

QString ImageDecodeSize::keySuffix() const
{
    if (isWhole())
        return {};
    const char* mode = this->mode == Qt::KeepAspectRatioByExpanding ? "fill" : "fit";
    return QStringLiteral("#%1x%2-%3").arg(pixels.width()).arg(pixels.height()).arg(QLatin1String(mode));
}

QSize ImageDecodeSize::targetFor(const QSize& source) const
{
    if (isWhole() || source.isEmpty())
        return source;
    const QSize target = source.scaled(pixels, mode);
    // Never larger than the picture itself.
    if (target.width() >= source.width() || target.height() >= source.height())
        return source;
    return target.expandedTo(QSize(1, 1));
}

bool ImageDecoder::decodesScaled(const QByteArray& format)
{
    // Other handlers take a scaled size too, but decode the whole picture
    // first all the same.
    return format == "jpeg" || format == "jpg";
}

ImageDecoder::JpegScans ImageDecoder::jpegScans(const QByteArray& data)
{
    return imageformat::countJpegScans(data.constData(), std::size_t(data.size()));
}

// JPEG is decoded by libjpeg here, which counts its scans and stops at the
// limit; Qt's reader reads its header only.
ImageDecoder::Result ImageDecoder::decodeJpeg(const QByteArray& data, const QSize& target, Result result,
                                              const ShouldStop& shouldStop)
{
    // A quick refusal of the plain case, before libjpeg starts.
    const JpegScans scans = jpegScans(data);
    if (scans.scans > kMaxScansPerComponent * std::max(1, scans.components)) {
        result.error = QStringLiteral("too many scans");
        return result;
    }
    imageformat::JpegDecoder::Limits limits;
    limits.maxPixels = kMaxScaledPixels;
    limits.maxScansPerComponent = kMaxScansPerComponent;
    const auto decoded =
        imageformat::JpegDecoder::decode(data, target == result.sourceSize ? QSize() : target, limits, shouldStop);
    result.image = decoded.image;
    result.error = jpegError(decoded.failure);
    return result;
}

ImageDecoder::Result ImageDecoder::decode(const QByteArray& data, const ImageDecodeSize& size,
                                          const ShouldStop& shouldStop)
{
    Result result;
    // Reading a PNG's header inflates the text chunks before its rows.
    if (!imageformat::PngInflation::metadataIsBounded(data)) {
        result.error = QStringLiteral("too much image data");
        return result;
    }
    StoppableBytes bytes(data, shouldStop);
    bytes.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QImageReader reader(&bytes);
    reader.setDecideFormatFromContent(true);
    result.sourceSize = reader.size();
    if (bytes.stopped()) {
        result.error = QStringLiteral("stopped");
        return result;
    }
    const qint64 pixels = qint64(result.sourceSize.width()) * result.sourceSize.height();
    const QByteArray format = reader.format();
    const bool scaledWhileDecoding = decodesScaled(format);
    const qint64 limit = scaledWhileDecoding ? kMaxScaledPixels : kMaxWholePixels;
    if (result.sourceSize.isEmpty()) {
        result.error = QStringLiteral("not an image");
        return result;
    }
    if (pixels > limit) {
        result.error = QStringLiteral("image too large");
        return result;
    }
    const QSize target = size.targetFor(result.sourceSize);
    if (scaledWhileDecoding) {
        result = decodeJpeg(data, target, result, shouldStop);
        if (!result.image.isNull() && reader.autoTransform())
            result.image = imageformat::JpegDecoder::oriented(result.image, reader.transformation());
    } else if (format == "png" && !imageformat::PngInflation::rowsAreBounded(data)) {
        result.error = QStringLiteral("too much image data");
        return result;
    } else {
        result.image = reader.read();
        if (bytes.stopped()) {
            result.image = QImage();
            result.error = QStringLiteral("stopped");
            return result;
        }
        if (result.image.isNull())
            result.error = QStringLiteral("not an image");
    }
    if (result.image.isNull())
        return result;
    // Only the scaled copy outlives this call.
    if (result.image.size() != target)
        result.image = result.image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return result;
}

} // namespace platform
