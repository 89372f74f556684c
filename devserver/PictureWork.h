#pragma once
// Decodes uploaded pictures away from the service's thread, which serves
// every HTTP request and every hub: even a picture within the limits takes
// a noticeable time to decode, and nothing the hubs carry should wait for
// it. The pixels are checked (and avatars and covers scaled and
// re-encoded) on a small pool of threads; what is stored, and the answer,
// is made back on the service's thread. Headers are checked before, on the
// service's thread (PictureCheck::headerSize), so a picture over the limits
// is refused without a decode.
//
// The threads are shared fairly: each picture is decoded on its own, and a
// free thread takes the next picture of the user with the fewest pictures
// decoding (in turn among equals), so an honest avatar waits for the
// decodes under way, never for the queue of someone else's uploads. One
// user may have kMaxUploadsPerUser uploads waiting or decoding; more are
// refused at once. Every decode's work is bounded by PictureCheck, so the
// wait for the decodes under way is short.
//
// Lives as long as the service; its destructor waits for the decodes under
// way, whose answers then never come. All but the decodes runs on the
// service's thread.
#include "devserver/ApiReply.h"
#include "devserver/FileStore.h"

#include <QHash>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace devserver {

class PictureWork : public QObject {
    Q_OBJECT
public:
    static constexpr int kThreads = 2;
    // Uploads of one user waiting or decoding at once.
    static constexpr int kMaxUploadsPerUser = 4;
    // Whose uploads share no user's bound (work of the service's own).
    static constexpr qint64 kNoUser = 0;

    // Stores the prepared pictures and makes the answer; on the service's
    // thread. May throw ApiError.
    using Finish = std::function<ApiReply(const QList<FileStore::Prepared>&)>;

    explicit PictureWork(QObject* parent = nullptr);
    ~PictureWork() override;

    // An answer that comes once every picture is prepared for its use:
    // finish's, or the refusal of the first picture that does not decode.
    // Refused at once when the user has kMaxUploadsPerUser uploads waiting.
    ApiReply prepare(qint64 user, QList<QByteArray> pictures, FileStore::ImageUse use, Finish finish);
    ApiReply prepare(QList<QByteArray> pictures, FileStore::ImageUse use, Finish finish);
    // One picture (an avatar, a cover): its header checked now, then
    // prepared, stored in files and answered with apply's answer for its
    // stored name.
    ApiReply storeOne(qint64 user, FileStore& files, const QByteArray& picture, FileStore::ImageUse use,
                      std::function<ApiReply(const QString& name)> apply);
    ApiReply storeOne(FileStore& files, const QByteArray& picture, FileStore::ImageUse use,
                      std::function<ApiReply(const QString& name)> apply);

    // Uploads of the user waiting or decoding.
    int uploadsOf(qint64 user) const { return m_uploads.value(user); }

private:
    struct Upload;
    // One picture of an upload, decoded on its own.
    struct Piece {
        std::shared_ptr<Upload> upload;
        int index = 0;
    };
    struct Decoded {
        FileStore::Prepared picture;
        int refusal = 0; // an ApiError's code, 0 when the picture decoded
        QString message;
    };

    void enqueue(const std::shared_ptr<Upload>& upload);
    // Starts pieces while a thread is free, fairest first.
    void startWaiting();
    // The user whose piece goes next: the fewest decoding, in turn.
    qint64 nextUser() const;
    void pieceDone(const Piece& piece, const Decoded& decoded);
    void answerWhenDone(const std::shared_ptr<Upload>& upload);
    static Decoded decodeOne(const QByteArray& picture, FileStore::ImageUse use);
    static ApiReply finished(const Upload& upload);

    QThreadPool m_pool;
    QHash<qint64, QList<Piece>> m_waiting;
    QList<qint64> m_turns; // users with pieces waiting, next in turn first
    QHash<qint64, int> m_decoding;
    QHash<qint64, int> m_uploads;
    int m_running = 0;
};

} // namespace devserver
