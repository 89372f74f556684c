#include "devserver/PictureWork.h"

#include "devserver/ApiError.h"

#include <QJsonValue>

namespace devserver {

namespace {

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
    std::function<void(ApiReply)> answer;
    QList<FileStore::Prepared> prepared;
    int settled = 0;    // pictures decoded, refused or skipped
    int refusedAt = -1; // the first picture refused; the rest are skipped
    int refusal = 0;
    QString message;
};

PictureWork::PictureWork(qint64 maxWaitingBytes, QObject* parent)
    : QObject(parent), m_maxWaitingBytes(maxWaitingBytes)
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
                              Accepted accepted)
{
    auto upload = std::make_shared<Upload>();
    upload->user = user;
    upload->pictures = std::move(pictures);
    for (const QByteArray& picture : std::as_const(upload->pictures))
        upload->bytes += picture.size();
    upload->use = use;
    upload->finish = std::move(finish);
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
    QList<Piece>& waiting = m_waiting[upload->user];
    for (int i = 0; i < upload->pictures.size(); ++i)
        waiting.append(Piece{upload, i});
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
        m_pool.start([this, piece, picture = piece.upload->pictures.at(piece.index), use = piece.upload->use] {
            const Decoded decoded = decodeOne(picture, use);
            QMetaObject::invokeMethod(
                this, [this, piece, decoded] { pieceDone(piece, decoded); }, Qt::QueuedConnection);
        });
    }
}

void PictureWork::pieceDone(const Piece& piece, const Decoded& decoded)
{
    --m_running;
    Upload& upload = *piece.upload;
    if (--m_decoding[upload.user] == 0)
        m_decoding.remove(upload.user);
    if (decoded.refusal == 0) {
        upload.prepared[piece.index] = decoded.picture;
    } else if (upload.refusedAt < 0 || piece.index < upload.refusedAt) {
        upload.refusedAt = piece.index;
        upload.refusal = decoded.refusal;
        upload.message = decoded.message;
    }
    ++upload.settled;
    answerWhenDone(piece.upload);
    startWaiting();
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

PictureWork::Decoded PictureWork::decodeOne(const QByteArray& picture, FileStore::ImageUse use)
{
    Decoded decoded;
    try {
        decoded.picture = FileStore::prepareImage(picture, use);
    } catch (const ApiError& error) {
        decoded.refusal = error.code();
        decoded.message = error.message();
    } catch (const std::exception& error) {
        qWarning("devserver: a picture failed to decode: %s", error.what());
        decoded.refusal = Code::Internal;
        decoded.message = QStringLiteral("服务器内部错误");
    }
    return decoded;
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
