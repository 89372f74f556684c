#pragma once
// The host's pictures of a room: the picture board and the published pictures.
// Only the room's host uploads, lists or deletes them.
#include "devserver/EndpointGroup.h"

namespace devserver {

class PictureEndpoints : public EndpointGroup {
public:
    enum Kind { Board = 1, Published = 2 };
    static constexpr int kMaxPerRoom = 60;
    static constexpr int kMaxPerUpload = 9;

    using EndpointGroup::EndpointGroup;
    void registerRoutes() override;

private:
    ApiReply pubPic(ApiRequest& request);
    ApiReply pubPicList(ApiRequest& request);
    ApiReply uploadBackgroundPics(ApiRequest& request);
    ApiReply queryBackgroundPics(ApiRequest& request);
    ApiReply deleteBackgroundPics(ApiRequest& request);

    // Stores the pictures of one upload and adds them to the room's list.
    QStringList store(qint64 roomId, Kind kind, const QList<MultipartPart>& parts);
    QJsonArray addresses(qint64 roomId, Kind kind);
};

} // namespace devserver
