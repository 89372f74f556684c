/*
 * Static picture-board calls. Upload, list and delete each forward to BLAPIManager with a callback
 * wrapped by answerOnMain. Upload and list share pictureAddresses, which yields the "picUrls"
 * array of a dictionary body only when BLObject::isValidArray accepts it. Upload answers with one
 * picture model built from the first address, while list hands the whole array to the picture
 * model's parser.
 */
#include "BLBusiness/Services/BLLiveImageService.h"

#include "BLBusiness/API/BLAPIManager.h"
#include "BLBusiness/Services/BLServiceSupport.h"
#include "BLCore/NSObject+BL.h"

namespace {

// The non-empty "picUrls" array of a successful answer.
std::optional<QJsonArray> pictureAddresses(const BLAPIResult& result)
{
    const std::optional<QJsonObject> body = BLServiceSupport::dictionaryBody(result);
    if (!body)
        return std::nullopt;
    const QJsonValue addresses = body->value(QLatin1String("picUrls"));
    // A value that isValidArray rejects counts as no pictures, and both callers answer that as a
    // failure.
    if (!BLObject::isValidArray(addresses))
        return std::nullopt;
    return addresses.toArray();
}

} // namespace

QString BLLiveImageService::uploadImage(qint64 roomId, const QImage& image, UploadCallBack callBack)
{
    return BLAPIManager::uploadImage(
        roomId, BLAPIManager::jpegData(image),
        BLServiceSupport::answerOnMain([callBack = std::move(callBack)](const BLAPIResult& result) {
            if (!callBack)
                return;
            const std::optional<QJsonArray> addresses = pictureAddresses(result);
            // Only the first address counts. If it is not a valid string, the upload fails with
            // the result's message, even when the request itself succeeded.
            if (!addresses || !BLObject::isValidString(addresses->first())) {
                callBack(BLServiceSupport::failedAnswer<BLSelectPictureViewModel>(result, result.message()));
                return;
            }
            BLSelectPictureViewModel picture;
            picture.setImageURL(addresses->first().toString());
            callBack(BLServiceSupport::valueAnswer(picture));
        }));
}

QString BLLiveImageService::fetchImageListWithRoomID(qint64 roomId, ListCallBack callBack)
{
    return BLAPIManager::fetchImageList(
        roomId, BLServiceSupport::answerOnMain([callBack = std::move(callBack)](const BLAPIResult& result) {
            if (!callBack)
                return;
            const std::optional<QJsonArray> addresses = pictureAddresses(result);
            // Without a usable array the list fails rather than answering an empty list.
            if (!addresses) {
                callBack(BLServiceSupport::failedAnswer<QList<BLSelectPictureViewModel>>(result, result.message()));
                return;
            }
            callBack(BLServiceSupport::valueAnswer(BLSelectPictureViewModel::parseWithSelectImageArray(*addresses)));
        }));
}

QString BLLiveImageService::deleteImageArray(const QStringList& array, qint64 roomID, DeleteCallBack callBack)
{
    return BLAPIManager::deleteImageArray(
        array, roomID, BLServiceSupport::answerOnMain([callBack = std::move(callBack)](const BLAPIResult& result) {
            // Deletion reports only success or failure with the result's message; the body is not
            // read.
            if (callBack)
                callBack(BLServiceSupport::resultAnswer(result, result.message()));
        }));
}
