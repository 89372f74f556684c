#pragma once
// The host's pictures of a room: the picture board and the published pictures.
// Only the room's host uploads, lists or deletes them.
#include "devserver/EndpointGroup.h"
#include "devserver/PictureCheck.h"

namespace devserver {

class PictureEndpoints : public EndpointGroup {
public:
    enum Kind { Board = 1, Published = 2 };
    static constexpr int kMaxPerRoom = 60;
    static constexpr int kMaxPerUpload = 9;
    // The pixels, by their headers, of all the pictures of one upload: one
    // upload must not hold the decoding threads for long.
    static constexpr qint64 kMaxPixelsPerUpload = 2 * PictureCheck::kMaxPixels;

    using EndpointGroup::EndpointGroup;
    void registerRoutes() override;

private:
    ApiReply pubPic(ApiRequest& request);
    ApiReply pubPicList(ApiRequest& request);
    ApiReply uploadBackgroundPics(ApiRequest& request);
    ApiReply queryBackgroundPics(ApiRequest& request);
    ApiReply deleteBackgroundPics(ApiRequest& request);

    // Checks the pictures of one upload, and once they are decoded stores
    // them, adds them to the room's list and answers respond's answer with
    // their addresses. The uploader must still host the room then.
    ApiReply store(qint64 uid, qint64 roomId, Kind kind, const QList<MultipartPart>& parts,
                   const std::function<ApiReply(const QStringList& urls)>& respond);
    // Refuses an upload whose pictures' headers say too many pixels in all.
    static void checkPixelsInAll(const QList<QSize>& sizes);
    QJsonArray addresses(qint64 roomId, Kind kind);
    qint64 heldPictures(qint64 roomId, Kind kind);
};

} // namespace devserver
