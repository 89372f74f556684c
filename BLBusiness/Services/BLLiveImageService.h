#pragma once
// The host's picture board on the service: uploading a picture, listing a
// room's pictures, deleting one. Class operations; each answers once, on
// the main thread, and returns the request id.
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "BLBusiness/API/BLAnswer.h"
#include "BLBusiness/API/BLCoreService.h"
#include "BLBusiness/Models/BLSelectPictureViewModel.h"

class BLLiveImageService : public BLCoreService {
public:
    using UploadCallBack = BLAnswerCallback<BLSelectPictureViewModel>;
    using ListCallBack = BLAnswerCallback<QList<BLSelectPictureViewModel>>;
    using DeleteCallBack = BLAnswerCallback<void>;

    // The picture goes as JPEG. A null picture sends nothing (empty id) and
    // is never answered.
    static QString uploadImage(qint64 roomId, const QImage& image, UploadCallBack callBack);
    static QString fetchImageListWithRoomID(qint64 roomId, ListCallBack callBack);
    // The service takes one address a call: the first of the array. An
    // empty array sends nothing (empty id) and is never answered.
    static QString deleteImageArray(const QStringList& array, qint64 roomID, DeleteCallBack callBack);
};
