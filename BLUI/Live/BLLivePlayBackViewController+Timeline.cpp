// The playback screen's pictures: the records fetched once the recording's
// length is known, and the picture due at each step of the timeline.
#include "BLUI/Live/BLLivePlayBackViewController.h"

#include "BLBusiness/Services/BLRecordService.h"
#include "BLUI/Live/BLLiveShowPictureView.h"

#include <spdlog/spdlog.h>

void BLLivePlayBackViewController::fetchPlaybackData(double minutes)
{
    // Fetched at most once a screen; a failed fetch is tried again at the
    // player's next play-through report.
    if (m_totalTime != 0 || m_fetchingRecords)
        return;
    // pageSize, the service's total for this duration, also becomes m_totalTime on success, which
    // is what keeps later play-through reports from fetching again.
    const qint64 pageSize = BLRecordService::totalTimeForDuration(minutes * 60);
    m_fetchingRecords = true;
    // The QPointer lets the callback notice that the screen went away before the answer arrived.
    QPointer<BLLivePlayBackViewController> self(this);
    BLRecordService::readRecordMessgeRoomID(
        m_room.roomID(), BLRecord::kTypePicture, pageSize, 0,
        [self, pageSize](const BLAnswer<QList<BLRecord>>& answer) {
            if (!self)
                return;
            // The flag is cleared even on failure, so the next play-through report tries again.
            self->m_fetchingRecords = false;
            if (!answer.succeeded())
                return;
            self->m_totalTime = pageSize;
            // A success without a value leaves an empty timeline, whose steps then show nothing.
            self->m_timeline.setRecords(answer.value.value_or(QList<BLRecord>()));
        });
}

void BLLivePlayBackViewController::showPlaybackData(double seconds)
{
    // Each call moves the timeline cursor; the change it reports is applied to the views here.
    applyTimelineChange(m_timeline.showPlaybackData(seconds));
}

void BLLivePlayBackViewController::applyTimelineChange(const BLLivePlayBackTimeline::Change& change)
{
    switch (change.kind) {
    case BLLivePlayBackTimeline::Change::ShowRecord:
        setPPTImageReocrd(m_timeline.recordData().at(change.index));
        break;
    case BLLivePlayBackTimeline::Change::ShowHostLayer:
        setpptImageViewShowAndUserInfoViewHide(false);
        break;
    case BLLivePlayBackTimeline::Change::Nothing:
        break;
    }
}

void BLLivePlayBackViewController::setPPTImageReocrd(const BLRecord& record)
{
    setpptImageViewShowAndUserInfoViewHide(true);
    // A record without content gives an empty address, which is still stored and handed to the
    // picture view.
    const QString url = record.content() ? record.content()->absolutePictureURL() : QString();
    m_pictureAddress = url;
    if (m_pptImageView)
        m_pptImageView->setImageWithUrlString(url);
    spdlog::info("setPPTImageReocrd url  =  {}", url.toStdString());
}

void BLLivePlayBackViewController::setpptImageViewShowAndUserInfoViewHide(bool show)
{
    // Hiding clears the stored address and the image; showing keeps both for setPPTImageReocrd to
    // replace.
    if (!show) {
        m_pictureAddress.clear();
        if (m_pptImageView)
            m_pptImageView->setImage(platform::Image());
    }
    // The user info view is shown exactly when the picture view is hidden.
    if (m_pptImageView)
        m_pptImageView->setHidden(!show);
    if (m_userInfoView)
        m_userInfoView->setHidden(show);
}
