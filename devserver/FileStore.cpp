/*
 * Keeps files in one folder under content-derived names. storeFile() names bytes by their SHA-256
 * hex plus extension and writes them atomically with QSaveFile. Image uploads pass through
 * PictureCheck first. Every lookup (contains(), serve()) validates the name against one strict
 * pattern before it becomes a path. serve() answers whole files or a single byte range.
 */
#include "devserver/FileStore.h"

#include "devserver/ApiError.h"
#include "devserver/Envelope.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace devserver {

namespace {

const QRegularExpression& namePattern()
{
    // Built once. It accepts only 64 lowercase hex digits and one of the five served extensions,
    // so a name with "/" or ".." never matches.
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}\\.(jpg|png|m4a|mp4|html)$"));
    return pattern;
}

HttpReply notFound()
{
    // The envelope carries the NotFound code and the HTTP status is 404 as well.
    return Envelope::reply(Code::NotFound, QStringLiteral("文件不存在"), QJsonValue(), 404);
}

// Parses "bytes=a-b", "bytes=a-" and "bytes=-n" against a size; false when
// the header asks for anything else (several ranges, other units).
bool parseRange(const QByteArray& header, qint64 size, qint64* first, qint64* last)
{
    // A single range only. A comma list or another unit fails the pattern.
    static const QRegularExpression pattern(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const auto match = pattern.match(QString::fromLatin1(header.trimmed()));
    // "bytes=-" names no range at all and is refused.
    if (!match.hasMatch() || (match.captured(1).isEmpty() && match.captured(2).isEmpty()))
        return false;
    bool ok = true;
    if (match.captured(1).isEmpty()) {
        const qint64 suffix = match.captured(2).toLongLong(&ok);
        // Suffix form. On a 1200-byte file, "bytes=-500" gives 700..1199, and a suffix longer than
        // the file starts at 0.
        if (!ok || suffix <= 0)
            return false;
        *first = qMax<qint64>(0, size - suffix);
        *last = size - 1;
    } else {
        *first = match.captured(1).toLongLong(&ok);
        // Digits that overflow qint64 fail here.
        if (!ok)
            return false;
        *last = match.captured(2).isEmpty() ? size - 1 : match.captured(2).toLongLong(&ok);
        // "bytes=100-" on 1200 bytes gives 100..1199, and "bytes=0-99999" is clamped to 0..1199.
        if (!ok)
            return false;
        *last = qMin(*last, size - 1);
    }
    // A start at or past the end, or a start after the end, is unsatisfiable. On an empty file
    // every range fails.
    return *first <= *last && *first < size;
}

} // namespace

FileStore::FileStore(QString folder) : m_folder(std::move(folder)) {}

bool FileStore::prepare(QString* error)
{
    // mkpath also succeeds when the folder already exists, and it creates missing parents.
    if (!QDir().mkpath(m_folder)) {
        *error = QStringLiteral("cannot create %1").arg(m_folder);
        return false;
    }
    return true;
}

QString FileStore::storeImage(const QByteArray& data, ImageUse use)
{
    const Prepared prepared = prepareImage(data, use);
    return storeFile(prepared.bytes, prepared.extension);
}

FileStore::Prepared FileStore::prepareImage(const QByteArray& data, ImageUse use,
                                            const std::function<bool()>& shouldStop)
{
    // Board and published pictures keep their uploaded bytes. The check only yields the extension
    // or throws.
    if (use == Picture)
        return {data, PictureCheck::checkAsUploaded(data, shouldStop)};
    // Avatars and covers are decoded within their side limit and re-encoded, so the stored bytes
    // differ from the upload.
    const int maxSide = use == Avatar ? PictureCheck::kAvatarSide : PictureCheck::kCoverSide;
    const PictureCheck::Picture picture = PictureCheck::decode(data, maxSide, shouldStop);
    return {PictureCheck::encode(picture, maxSide), picture.extension};
}

QString FileStore::checkImage(const QByteArray& data)
{
    return PictureCheck::decode(data).extension;
}

QString FileStore::storeFile(const QByteArray& data, const QString& extension)
{
    // toHex() gives lowercase digits, which is what namePattern() requires.
    const QString name = QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex())
        + QLatin1Char('.') + extension;
    Q_ASSERT(isValidName(name));
    // Identical bytes with the same extension map to one file, so a repeated upload writes
    // nothing.
    if (contains(name))
        return name; // same bytes, same name
    QSaveFile file(pathOf(name));
    // QSaveFile writes to a temporary file and renames it only on commit(), so a failed write
    // never leaves a partial file under the name.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        qWarning("devserver: cannot store %s", qPrintable(name));
        throw ApiError(Code::Internal, QStringLiteral("文件保存失败"));
    }
    return name;
}

bool FileStore::isValidName(const QString& name)
{
    return namePattern().match(name).hasMatch();
}

QString FileStore::nameFromAddress(const QString& address)
{
    // Takes the text after the last "/", or the whole string when there is none.
    const QString name = address.mid(address.lastIndexOf(QLatin1Char('/')) + 1);
    if (!isValidName(name))
        throw ApiError(Code::BadInput, QStringLiteral("图片地址错误"));
    return name;
}

QString FileStore::pathOf(const QString& name) const
{
    // Joins without checking. Callers validate the name first.
    return m_folder + QLatin1Char('/') + name;
}

bool FileStore::contains(const QString& name) const
{
    // The name is validated before any filesystem access.
    return isValidName(name) && QFileInfo::exists(pathOf(name));
}

QByteArray FileStore::mimeTypeOf(const QString& name)
{
    if (name.endsWith(QLatin1String(".jpg")))
        return "image/jpeg";
    if (name.endsWith(QLatin1String(".png")))
        return "image/png";
    if (name.endsWith(QLatin1String(".m4a")))
        return "audio/mp4";
    if (name.endsWith(QLatin1String(".mp4")))
        return "video/mp4";
    // Only .html is left once the other four extensions are ruled out.
    return "text/html; charset=utf-8";
}

HttpReply FileStore::serve(const QString& name, const QByteArray& rangeHeader) const
{
    if (!contains(name))
        return notFound();
    QFile file(pathOf(name));
    if (!file.open(QIODevice::ReadOnly))
        return notFound();
    const qint64 size = file.size();

    HttpReply reply;
    reply.contentType = mimeTypeOf(name);
    reply.headers.append({QByteArrayLiteral("Accept-Ranges"), QByteArrayLiteral("bytes")});
    qint64 first = 0;
    qint64 last = size - 1;
    if (!rangeHeader.isEmpty()) {
        if (!parseRange(rangeHeader, size, &first, &last)) {
            reply.status = 416;
            reply.headers.append({QByteArrayLiteral("Content-Range"), "bytes */" + QByteArray::number(size)});
            return reply;
        }
        reply.status = 206;
        reply.headers.append({QByteArrayLiteral("Content-Range"), "bytes " + QByteArray::number(first) + '-'
                                                   + QByteArray::number(last) + '/' + QByteArray::number(size)});
    }
    // An empty file with no range header answers with an empty body.
    if (size > 0) {
        file.seek(first);
        // Reads last - first + 1 bytes: "bytes=0-99" reads 100 bytes from offset 0.
        reply.body = file.read(last - first + 1);
    }
    return reply;
}

} // namespace devserver
