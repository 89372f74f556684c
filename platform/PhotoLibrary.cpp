/*
 * Lists and decodes the photo folder. assetForFile() filters a file by its size on disk, its
 * format as judged from content (JPEG or PNG only) and its pixel count. assets() applies that
 * filter to every readable file in name order, then sorts the results stably by modification time.
 * image() repeats the format and size checks before decoding, scaling down to the bound. A folder
 * set in code sits in a global guarded by a mutex; the environment setting and the profile folder
 * are read on each call.
 */
#include "platform/PhotoLibrary.h"

#include "platform/Profile.h"

#include <QDir>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QMutex>

#include <algorithm>

namespace platform {

namespace {

QMutex s_mutex;
std::optional<QString> s_folder;

bool decodesWithinBounds(const QImageReader& reader, const QSize& size)
{
    // The product is computed in 64 bits so that sides like 50000 × 50000 (2.5e9 pixels) do not
    // overflow int.
    const qint64 pixels = qint64(size.width()) * size.height();
    // isEmpty also rejects the (-1, -1) size of an unreadable header, whose product would be 1.
    if (size.isEmpty())
        return false;
    // A handler that scales while decoding gets the larger limit. For example, a 10000 × 8000
    // image (80 million pixels) passes as JPEG but not as PNG, which is limited to 24 million.
    if (reader.supportsOption(QImageIOHandler::ScaledSize))
        return pixels <= PhotoLibrary::kMaxScaledPixels;
    return pixels <= PhotoLibrary::kMaxWholePixels;
}

} // namespace

QString PhotoLibrary::folder()
{
    {
        QMutexLocker lock(&s_mutex);
        // A folder set here wins over the environment, even an empty one, which makes assets()
        // return nothing.
        if (s_folder)
            return *s_folder;
    }
    const QString setting = qEnvironmentVariable(kSetting);
    return setting.isEmpty() ? Profile::filePath(QString::fromLatin1(kProfileFolder)) : setting;
}

void PhotoLibrary::setFolder(const std::optional<QString>& folder)
{
    QMutexLocker lock(&s_mutex);
    s_folder = folder;
}

std::optional<PhotoAsset> PhotoLibrary::assetForFile(const QString& path)
{
    const QFileInfo info(path);
    // Empty files and files over 64 MiB are rejected before any decoding.
    if (!info.isFile() || info.size() <= 0 || info.size() > kMaxFileBytes)
        return std::nullopt;
    // Known by content: the reader looks at the bytes, not the name.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    if (format != "jpeg" && format != "png")
        return std::nullopt;
    const QSize size = reader.size();
    if (!decodesWithinBounds(reader, size))
        return std::nullopt;
    return PhotoAsset{info.absoluteFilePath(), info.lastModified(), format, size};
}

QList<PhotoAsset> PhotoLibrary::assets()
{
    const QString path = folder();
    if (path.isEmpty())
        return {};
    QList<PhotoAsset> list;
    const QFileInfoList files = QDir(path).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : files) {
        if (auto asset = assetForFile(file.absoluteFilePath()))
            list << *asset;
    }
    // The folder was listed in name order, so the stable sort leaves files with equal modification
    // times in name order.
    std::stable_sort(list.begin(), list.end(),
                     [](const PhotoAsset& a, const PhotoAsset& b) { return a.modified < b.modified; });
    return list;
}

QImage PhotoLibrary::image(const PhotoAsset& asset, const QSize& bound)
{
    QImageReader reader(asset.path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // The file may have changed since it was listed.
    if (reader.format().toLower() != asset.format || !decodesWithinBounds(reader, size))
        return {};
    // The image is only ever shrunk. A picture within the bound, or any picture when the bound is
    // invalid, is read at its own size. For example, 4000 × 3000 with a 160 × 160 bound is read at
    // 160 × 120.
    if (bound.isValid() && (size.width() > bound.width() || size.height() > bound.height()))
        reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio));
    return reader.read();
}

} // namespace platform
