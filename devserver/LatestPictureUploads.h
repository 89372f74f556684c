#pragma once
// The one picture each of a kind of thing shows (a user's avatar, a room's
// cover), replaced by every upload: of the uploads accepted for decoding,
// the latest that decodes is the picture, whichever order the decodes end
// in.
//
// An upload takes its place in that order only once PictureWork has taken
// it into its queue: one refused at once (its first bytes, a full queue)
// displaces nothing, and neither does one whose header or decode then
// fails. An
// upload answered as a success was stored: it is the picture, or a newer
// accepted upload was stored after it, just as if the two had come one
// after the other.
//
// One for each kind of picture, owned by its endpoint group; lives as long
// as the service, on the service's thread.
#include "devserver/ApiReply.h"
#include "devserver/FileStore.h"

#include <QHash>

#include <functional>

namespace devserver {

class PictureWork;

class LatestPictureUploads {
public:
    // Makes the stored name the thing's picture; may throw ApiError.
    using Store = std::function<void(const QString& name)>;
    // The answer of an upload that was stored; may throw ApiError.
    using Answer = std::function<ApiReply()>;

    LatestPictureUploads(PictureWork& work, FileStore& files, FileStore::ImageUse use);

    // The picture's first bytes are checked now (refused by a throw), its
    // header and pixels off the service's thread; its answer comes once
    // they are decoded:
    // answer's, after store's for the picture when no newer upload for the
    // same thing was stored meanwhile, or the refusal of the decode.
    ApiReply upload(qint64 user, qint64 thing, const QByteArray& picture, Store store, Answer answer);

private:
    PictureWork& m_work;
    FileStore& m_files;
    const FileStore::ImageUse m_use;
    // Accepted uploads, counted: the order in which they were accepted.
    quint64 m_accepted = 0;
    // Each thing's picture by the number of the upload it came from.
    QHash<qint64, quint64> m_stored;
};

} // namespace devserver
