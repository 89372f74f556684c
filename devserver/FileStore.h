#pragma once
// Uploaded pictures and seeded media on disk, each named by the SHA-256 of
// its bytes; a name that came from a client never becomes a path.
#include "devserver/HttpReply.h"
#include "devserver/PictureCheck.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace devserver {

class FileStore {
public:
    static constexpr qsizetype kMaxImageBytes = PictureCheck::kMaxBytes;
    // What an uploaded picture is for: board and published pictures are
    // kept as they came, avatars and covers re-encoded at the size shown.
    enum ImageUse { Picture, Avatar, Cover };

    explicit FileStore(QString folder);
    bool prepare(QString* error);

    // Checks that the bytes are a JPEG or PNG picture within the limits
    // (PictureCheck) and stores them, or for an avatar or a cover their
    // re-encoded form; the stored name. Throws ApiError otherwise.
    QString storeImage(const QByteArray& data, ImageUse use = Picture);
    // The bytes storeImage() would store and their extension, without
    // storing them; safe on any thread. Throws as storeImage() does, and
    // as too complex once shouldStop says so (PictureCheck::decode).
    struct Prepared {
        QByteArray bytes;
        QString extension;
    };
    static Prepared prepareImage(const QByteArray& data, ImageUse use, const std::function<bool()>& shouldStop = {});
    // Stores trusted bytes (seeded media, checked pictures) with one of the
    // served extensions.
    QString storeFile(const QByteArray& data, const QString& extension);

    // The extension of a picture the service accepts; throws ApiError for
    // empty, oversized, non-JPEG/PNG or undecodable bytes.
    static QString checkImage(const QByteArray& data);
    static bool isValidName(const QString& name);
    // The stored name at the end of an address the service handed out (or a
    // bare name); throws ApiError (bad input) for anything else.
    static QString nameFromAddress(const QString& address);

    bool contains(const QString& name) const;
    QString folder() const { return m_folder; }

    // The HTTP answer for a GET of /files/NAME, with single byte ranges for
    // players that seek.
    HttpReply serve(const QString& name, const QByteArray& rangeHeader) const;

private:
    QString pathOf(const QString& name) const;
    static QByteArray mimeTypeOf(const QString& name);

    QString m_folder;
};

} // namespace devserver
