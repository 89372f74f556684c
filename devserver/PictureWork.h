#pragma once
// Reads uploaded pictures away from the service's thread, which serves
// every HTTP request and every hub: even a picture within the limits takes
// a noticeable time to decode, a crafted header alone may take long to
// read, and nothing the hubs carry should wait for either. The service's
// thread only looks at a picture's first bytes (PictureCheck::checkBytes);
// an upload's headers are read, then its pixels checked (and avatars and
// covers scaled and re-encoded), on a small pool of threads; what is
// stored, and the answer, is made back on the service's thread. Every
// header of an upload is read before any of its pictures is decoded, so
// an upload over the limits is refused without a decode.
//
// The threads are shared fairly: each picture is decoded on its own, and a
// free thread takes the next picture of the user with the fewest pictures
// decoding (in turn among equals), so an honest avatar waits for the
// decodes under way, never for the queue of someone else's uploads. One
// user may have kMaxUploadsPerUser uploads waiting or decoding, and all
// users together uploads of maxWaitingBytes; more are refused at once (an
// upload alone is always taken, whatever its size). Every decode's work is
// bounded by PictureCheck, and its time by maxDecodeTime (the processor
// time of its thread, so a busy machine does not refuse honest pictures),
// so the wait for the decodes under way is short.
//
// Lives as long as the service; its destructor waits for the decodes under
// way, whose answers then never come. All but the reads runs on the
// service's thread.
#include "devserver/ApiReply.h"
#include "devserver/FileStore.h"

#include <QHash>
#include <QObject>
#include <QSize>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <memory>

namespace devserver {

class PictureWork : public QObject {
    Q_OBJECT
public:
    static constexpr int kThreads = 2;
    // Uploads of one user waiting or decoding at once.
    static constexpr int kMaxUploadsPerUser = 4;
    // The bytes of the uploads waiting or decoding, of all users together.
    static constexpr qint64 kDefaultMaxWaitingBytes = 128LL * 1024 * 1024;
    // The processor time one picture's decode may take: the largest honest
    // picture (4096 x 4096 progressive, its scans at their bounds) takes
    // about half a second.
    static constexpr std::chrono::milliseconds kMaxDecodeTime{10000};
    // Whose uploads share no user's bound (work of the service's own).
    static constexpr qint64 kNoUser = 0;

    // Stores the prepared pictures and makes the answer; on the service's
    // thread. May throw ApiError.
    using Finish = std::function<ApiReply(const QList<FileStore::Prepared>&)>;
    // Told that an upload was taken into the queue, before its decode.
    using Accepted = std::function<void()>;
    // Checks the sizes the headers of an upload's pictures give, in their
    // order, before any is decoded; on the service's thread. Refuses by
    // throwing ApiError.
    using CheckSizes = std::function<void(const QList<QSize>&)>;
    // Reads one picture's header: its size, or a throw of ApiError. Called
    // on the pool's threads.
    using ReadHeader = std::function<QSize(const QByteArray&)>;

    explicit PictureWork(qint64 maxWaitingBytes = kDefaultMaxWaitingBytes,
                         std::chrono::milliseconds maxDecodeTime = kMaxDecodeTime, QObject* parent = nullptr);
    ~PictureWork() override;

    // PictureCheck::headerSize unless set; tests stand in a read they hold.
    // Set before the first upload.
    void setReadHeader(ReadHeader readHeader) { m_readHeader = std::move(readHeader); }

    // An answer that comes once every picture is prepared for its use:
    // finish's, or the refusal of the first picture whose header or pixels
    // do not pass, or checkSizes'. Refused at once (429) when the user has
    // kMaxUploadsPerUser uploads waiting or the pictures do not fit in the
    // bytes left; accepted is called when they are taken, and never for an
    // upload refused so.
    ApiReply prepare(qint64 user, QList<QByteArray> pictures, FileStore::ImageUse use, Finish finish,
                     Accepted accepted = {}, CheckSizes checkSizes = {});
    ApiReply prepare(QList<QByteArray> pictures, FileStore::ImageUse use, Finish finish);

    // Uploads of the user waiting or decoding.
    int uploadsOf(qint64 user) const { return m_uploads.value(user); }

private:
    struct Upload;
    // The piece that reads every header of its upload, first.
    static constexpr int kHeaders = -1;
    // One picture of an upload, decoded on its own, or its headers.
    struct Piece {
        std::shared_ptr<Upload> upload;
        int index = kHeaders;
    };
    struct Decoded {
        FileStore::Prepared picture;
        QList<QSize> sizes; // of the headers
        int refusal = 0; // an ApiError's code, 0 when the piece passed
        QString message;
    };

    // Whether the upload is refused for now: its user's uploads, or the
    // bytes of all, are at their bound.
    bool isFull(const Upload& upload) const;
    void enqueue(const std::shared_ptr<Upload>& upload);
    // Starts pieces while a thread is free, fairest first.
    void startWaiting();
    // The user whose piece goes next: the fewest decoding, in turn.
    qint64 nextUser() const;
    // Runs on a pool thread.
    Decoded work(const Piece& piece) const;
    void pieceDone(const Piece& piece, const Decoded& decoded);
    // Refused as a whole, or its pictures queued for their decodes.
    void headersDone(const std::shared_ptr<Upload>& upload, Decoded decoded);
    void refuse(Upload& upload, int index, const Decoded& decoded);
    void answerWhenDone(const std::shared_ptr<Upload>& upload);
    static Decoded read(const char* what, const std::function<void(Decoded&)>& reading);
    static Decoded readHeaders(const QList<QByteArray>& pictures, const ReadHeader& readHeader);
    static Decoded decodeOne(const QByteArray& picture, FileStore::ImageUse use,
                             std::chrono::milliseconds maxDecodeTime);
    static ApiReply finished(const Upload& upload);

    QThreadPool m_pool;
    QHash<qint64, QList<Piece>> m_waiting;
    QList<qint64> m_turns; // users with pieces waiting, next in turn first
    QHash<qint64, int> m_decoding;
    QHash<qint64, int> m_uploads;
    const qint64 m_maxWaitingBytes;
    const std::chrono::milliseconds m_maxDecodeTime;
    ReadHeader m_readHeader;
    qint64 m_waitingBytes = 0;
    int m_running = 0;
};

} // namespace devserver
