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
// Lives as long as the service; its destructor waits for the decodes under
// way, whose answers then never come.
#include "devserver/ApiReply.h"
#include "devserver/FileStore.h"

#include <QObject>
#include <QThreadPool>

#include <functional>

namespace devserver {

class PictureWork : public QObject {
    Q_OBJECT
public:
    static constexpr int kThreads = 2;

    // Stores the prepared pictures and makes the answer; on the service's
    // thread. May throw ApiError.
    using Finish = std::function<ApiReply(const QList<FileStore::Prepared>&)>;

    explicit PictureWork(QObject* parent = nullptr);
    ~PictureWork() override;

    // An answer that comes once every picture is prepared for its use:
    // finish's, or the refusal of the first picture that does not decode.
    ApiReply prepare(QList<QByteArray> pictures, FileStore::ImageUse use, Finish finish);
    // One picture (an avatar, a cover): its header checked now, then
    // prepared, stored in files and answered with apply's answer for its
    // stored name.
    ApiReply storeOne(FileStore& files, const QByteArray& picture, FileStore::ImageUse use,
                      std::function<ApiReply(const QString& name)> apply);

private:
    struct Outcome {
        QList<FileStore::Prepared> pictures;
        int refusal = 0; // an ApiError's code, 0 when every picture decoded
        QString message;
    };
    static Outcome decodeAll(const QList<QByteArray>& pictures, FileStore::ImageUse use);
    static ApiReply finished(const Outcome& outcome, const Finish& finish);

    QThreadPool m_pool;
};

} // namespace devserver
