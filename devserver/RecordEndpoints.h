#pragma once
// Playback records: the host writes one for each picture it shows during a
// live; the playback screen reads them back for a window of the recording.
#include "devserver/EndpointGroup.h"

namespace devserver {

class RecordEndpoints : public EndpointGroup {
public:
    static constexpr qint64 kPictureType = 1;
    static constexpr qint64 kMaxWindowMinutes = 24 * 60;

    using EndpointGroup::EndpointGroup;
    void registerRoutes() override;

private:
    ApiReply writeMsg(ApiRequest& request);
    ApiReply readMsg(ApiRequest& request);

    // The stored content text of a picture record, from what the host sent.
    static QString pictureContent(const QString& sent);
};

} // namespace devserver
