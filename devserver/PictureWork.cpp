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

PictureWork::PictureWork(QObject* parent) : QObject(parent)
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
    ApiReply reply;
    reply.later = [this, pictures = std::move(pictures), use, finish = std::move(finish)](
                      std::function<void(ApiReply)> answer) {
        m_pool.start([this, pictures, use, finish, answer = std::move(answer)] {
            Outcome outcome = decodeAll(pictures, use);
            QMetaObject::invokeMethod(
                this, [outcome = std::move(outcome), finish, answer] { answer(finished(outcome, finish)); },
                Qt::QueuedConnection);
        });
    };
    return reply;
}

ApiReply PictureWork::storeOne(FileStore& files, const QByteArray& picture, FileStore::ImageUse use,
                               std::function<ApiReply(const QString& name)> apply)
{
    PictureCheck::headerSize(picture);
    return prepare({picture}, use, [&files, apply = std::move(apply)](const QList<FileStore::Prepared>& prepared) {
        return apply(files.storeFile(prepared.first().bytes, prepared.first().extension));
    });
}

PictureWork::Outcome PictureWork::decodeAll(const QList<QByteArray>& pictures, FileStore::ImageUse use)
{
    Outcome outcome;
    try {
        for (const QByteArray& picture : pictures)
            outcome.pictures.append(FileStore::prepareImage(picture, use));
    } catch (const ApiError& error) {
        outcome.refusal = error.code();
        outcome.message = error.message();
    } catch (const std::exception& error) {
        qWarning("devserver: a picture failed to decode: %s", error.what());
        outcome.refusal = Code::Internal;
        outcome.message = QStringLiteral("服务器内部错误");
    }
    return outcome;
}

// No answer may end the service: what finish throws is answered as the
// router answers a handler's failure.
ApiReply PictureWork::finished(const Outcome& outcome, const Finish& finish)
{
    if (outcome.refusal != 0)
        return refusal(outcome.refusal, outcome.message);
    try {
        return finish(outcome.pictures);
    } catch (const ApiError& error) {
        return refusal(error.code(), error.message());
    } catch (const std::exception& error) {
        qWarning("devserver: storing pictures failed: %s", error.what());
        return refusal(Code::Internal, QStringLiteral("服务器内部错误"));
    }
}

} // namespace devserver
