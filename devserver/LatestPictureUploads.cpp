/*
 * Each upload is numbered when PictureWork accepts it, and its decoded bytes are stored only if
 * that number beats the thing's last stored one.
 */
#include "devserver/LatestPictureUploads.h"

#include "devserver/PictureCheck.h"
#include "devserver/PictureWork.h"

#include <memory>

namespace devserver {

LatestPictureUploads::LatestPictureUploads(PictureWork& work, FileStore& files, FileStore::ImageUse use)
    : m_work(work), m_files(files), m_use(use)
{
}

ApiReply LatestPictureUploads::upload(qint64 user, qint64 thing, const QByteArray& picture, Store store, Answer answer)
{
    PictureCheck::checkBytes(picture);
    // Known once the upload is accepted, which is after this returns.
    auto number = std::make_shared<quint64>(0);
    const auto finish = [this, thing, number, store = std::move(store),
                         answer = std::move(answer)](const QList<FileStore::Prepared>& prepared) {
        // Example: with uploads 1 and 2 accepted, if 2 decodes first it is stored; when 1
        // finishes, 1 > 2 fails, so 1 is answered but not stored.
        if (*number > m_stored.value(thing)) {
            store(m_files.storeFile(prepared.first().bytes, prepared.first().extension));
            m_stored[thing] = *number;
        }
        return answer();
    };
    return m_work.prepare(user, {picture}, m_use, finish, [this, number] { *number = ++m_accepted; });
}

} // namespace devserver
