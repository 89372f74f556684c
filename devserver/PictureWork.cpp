#include "devserver/PictureWork.h"

#include "devserver/ApiError.h"
#include "devserver/PictureCheck.h"

#include <QJsonValue>

#include <ctime>

namespace devserver {

namespace {

// The processor time the calling thread has taken.
std::chrono::nanoseconds threadTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

ApiReply refusal(int code, const QString& message)
{
    ApiReply reply;
    reply.code = code;
    reply.message = message;
    reply.body = QJsonValue();
    return reply;
}

} // namespace

// An upload from its arrival to its answer; on the service's thread but
// for the pictures, which the decodes read.
struct PictureWork::Upload {
    qint64 user = kNoUser;
    QList<QByteArray> pictures;
    qint64 bytes = 0; // of the pictures, held until the answer
    FileStore::ImageUse use = FileStore::Picture;
    Finish finish;
    CheckSizes checkSizes;
    std::function<void(ApiReply)> answer;
    QList<FileStore::Prepared> prepared;
    int settled = 0;    // pictures decoded, refused or skipped
    int refusedAt = -1; // the first picture refused; the rest are skipped
    int refusal = 0;
    QString message;
};

PictureWork::PictureWork(qint64 maxWaitingBytes, std::chrono::milliseconds maxDecodeTime, QObject* parent)
    : QObject(parent),
      m_maxWaitingBytes(maxWaitingBytes),
      m_maxDecodeTime(maxDecodeTime),
      m_readHeader(PictureCheck::headerSize)
{
    m_pool.setMaxThreadCount(kThreads);
}

PictureWork::~PictureWork()
{
    // The pool's tasks post back to this object: they end first.
    m_pool.waitForDone();
}

ApiReply PictureWork::prepare(QList<QByteArray> pictures, FileStore::ImageUse use, Finish finish)
{
    return prepare(kNoUser, std::move(pictures), use, std::move(finish));
}

ApiReply PictureWork::prepare(qint64 user, QList<QByteArray> pictures, FileStore::ImageUse use, Finish finish,
                              Accepted accepted, CheckSizes checkSizes)
{
    auto upload = std::make_shared<Upload>();
    upload->user = user;
    upload->pictures = std::move(pictures);
    for (const QByteArray& picture : std::as_const(upload->pictures))
        upload->bytes += picture.size();
    upload->use = use;
    upload->finish = std::move(finish);
    upload->checkSizes = std::move(checkSizes);
    upload->prepared.resize(upload->pictures.size());
    ApiReply reply;
    reply.later = [this, upload, accepted = std::move(accepted)](std::function<void(ApiReply)> answer) {
        if (isFull(*upload))
            return answer(refusal(Code::TooManyAttempts, QStringLiteral("图片处理中，请稍后再试")));
        upload->answer = std::move(answer);
        if (accepted)
            accepted();
        enqueue(upload);
    };
    return reply;
}

bool PictureWork::isFull(const Upload& upload) const
{
    if (upload.user != kNoUser && uploadsOf(upload.user) >= kMaxUploadsPerUser)
        return true;
    return m_waitingBytes > 0 && m_waitingBytes + upload.bytes > m_maxWaitingBytes;
}

void PictureWork::enqueue(const std::shared_ptr<Upload>& upload)
{
    ++m_uploads[upload->user];
    m_waitingBytes += upload->bytes;
    if (upload->pictures.isEmpty())
        return answerWhenDone(upload);
    m_waiting[upload->user].append(Piece{upload, kHeaders});
    if (!m_turns.contains(upload->user))
        m_turns.append(upload->user);
    startWaiting();
}

qint64 PictureWork::nextUser() const
{
    qint64 next = m_turns.first();
    for (const qint64 user : m_turns) {
        if (m_decoding.value(user) < m_decoding.value(next))
            next = user;
    }
    return next;
}

void PictureWork::startWaiting()
{
    while (m_running < kThreads && !m_turns.isEmpty()) {
        const qint64 user = nextUser();
        QList<Piece>& waiting = m_waiting[user];
        const Piece piece = waiting.takeFirst();
        m_turns.removeOne(user);
        if (waiting.isEmpty())
            m_waiting.remove(user);
        else
            m_turns.append(user); // behind the others with as many decoding
        if (piece.upload->refusedAt >= 0) { // no use decoding the rest
            ++piece.upload->settled;
            answerWhenDone(piece.upload);
            continue;
        }
        ++m_running;
        ++m_decoding[user];
        m_pool.start([this, piece] {
            const Decoded decoded = work(piece);
            QMetaObject::invokeMethod(
                this, [this, piece, decoded] { pieceDone(piece, decoded); }, Qt::QueuedConnection);
        });
    }
}

// Reads only what the pool's tasks may: the pictures, which no one changes
// once the upload is taken, and what is fixed at construction.
PictureWork::Decoded PictureWork::work(const Piece& piece) const
{
    const Upload& upload = *piece.upload;
    if (piece.index == kHeaders)
        return readHeaders(upload.pictures, m_readHeader);
    return decodeOne(upload.pictures.at(piece.index), upload.use, m_maxDecodeTime);
}

void PictureWork::pieceDone(const Piece& piece, const Decoded& decoded)
{
    --m_running;
    Upload& upload = *piece.upload;
    if (--m_decoding[upload.user] == 0)
        m_decoding.remove(upload.user);
    if (piece.index == kHeaders) {
        headersDone(piece.upload, decoded);
    } else {
        if (decoded.refusal == 0)
            upload.prepared[piece.index] = decoded.picture;
        else
            refuse(upload, piece.index, decoded);
        ++upload.settled;
        answerWhenDone(piece.upload);
    }
    startWaiting();
}

void PictureWork::headersDone(const std::shared_ptr<Upload>& upload, Decoded decoded)
{
    if (decoded.refusal == 0 && upload->checkSizes) {
        try {
            upload->checkSizes(decoded.sizes);
        } catch (const ApiError& error) {
            decoded.refusal = error.code();
            decoded.message = error.message();
        }
    }
    if (decoded.refusal != 0) {
        refuse(*upload, 0, decoded);
        upload->settled = upload->pictures.size();
        return answerWhenDone(upload);
    }
    // Ahead of the user's later uploads, in their order.
    QList<Piece>& waiting = m_waiting[upload->user];
    for (int i = upload->pictures.size() - 1; i >= 0; --i)
        waiting.prepend(Piece{upload, i});
    if (!m_turns.contains(upload->user))
        m_turns.append(upload->user);
}

// The first picture's refusal is the upload's.
void PictureWork::refuse(Upload& upload, int index, const Decoded& decoded)
{
    if (upload.refusedAt >= 0 && upload.refusedAt <= index)
        return;
    upload.refusedAt = index;
    upload.refusal = decoded.refusal;
    upload.message = decoded.message;
}

void PictureWork::answerWhenDone(const std::shared_ptr<Upload>& upload)
{
    if (upload->settled < upload->pictures.size())
        return;
    if (--m_uploads[upload->user] == 0)
        m_uploads.remove(upload->user);
    m_waitingBytes -= upload->bytes;
    upload->answer(finished(*upload));
}

// A piece's reading on a pool thread: what it throws is its refusal, and
// anything but an ApiError an internal failure (no throw may end a thread).
PictureWork::Decoded PictureWork::read(const char* what, const std::function<void(Decoded&)>& reading)
{
    Decoded decoded;
    try {
        reading(decoded);
    } catch (const ApiError& error) {
        decoded.refusal = error.code();
        decoded.message = error.message();
    } catch (const std::exception& error) {
        qWarning("devserver: %s failed: %s", what, error.what());
        decoded.refusal = Code::Internal;
        decoded.message = QStringLiteral("服务器内部错误");
    }
    return decoded;
}

PictureWork::Decoded PictureWork::readHeaders(const QList<QByteArray>& pictures, const ReadHeader& readHeader)
{
    return read("reading a picture's header", [&](Decoded& decoded) {
        for (const QByteArray& picture : pictures)
            decoded.sizes.append(readHeader(picture));
    });
}

// A decode past its time is refused as too complex: no honest picture
// within the limits takes it.
PictureWork::Decoded PictureWork::decodeOne(const QByteArray& picture, FileStore::ImageUse use,
                                            std::chrono::milliseconds maxDecodeTime)
{
    const auto started = threadTime();
    const auto tooLong = [&] { return threadTime() - started > maxDecodeTime; };
    return read("decoding a picture", [&](Decoded& decoded) {
        decoded.picture = FileStore::prepareImage(picture, use, tooLong);
    });
}

// No answer may end the service: what finish throws is answered as the
// router answers a handler's failure.
ApiReply PictureWork::finished(const Upload& upload)
{
    if (upload.refusedAt >= 0)
        return refusal(upload.refusal, upload.message);
    try {
        return upload.finish(upload.prepared);
    } catch (const ApiError& error) {
        return refusal(error.code(), error.message());
    } catch (const std::exception& error) {
        qWarning("devserver: storing pictures failed: %s", error.what());
        return refusal(Code::Internal, QStringLiteral("服务器内部错误"));
    }
}

} // namespace devserver
