/*
 * Keeps the replay's picture records and turns the playback time into what is on screen.
 * fetchPlaybackData loads the records into the timeline once. showPlaybackData and seek ask the
 * timeline for a Change and apply it. A Change either shows a record's picture and hides the host
 * layer, or brings the host layer back and clears the picture. m_pictureAddress follows what is
 * shown, for the automation hook.
 */
#include "BLUI/Live/BLLivePlayBackPictures.h"

#include "BLBusiness/Services/BLRecordService.h"
#include "BLUI/Live/BLLiveShowPictureView.h"

#include <spdlog/spdlog.h>

BLLivePlayBackPictures::BLLivePlayBackPictures(BLLiveShowPictureView* pictureView, QWidget* userInfoView,
                                               QObject* parent)
    : QObject(parent)
    , m_pictureView(pictureView)
    , m_userInfoView(userInfoView)
{
}

void BLLivePlayBackPictures::fetchPlaybackData(qint64 roomID, double minutes)
{
    // Fetched at most once a screen; a failed fetch is tried again at the
    // player's next play-through report.
    if (m_totalTime != 0 || m_fetchingRecords)
        return;
    // The recording's length is passed in seconds, for example 8 minutes as 480. The page size
    // this returns becomes m_totalTime, but only after a successful answer.
    const qint64 pageSize = BLRecordService::totalTimeForDuration(minutes * 60);
    m_fetchingRecords = true;
    // Guards against an answer that arrives after this object has been destroyed.
    QPointer<BLLivePlayBackPictures> self(this);
    BLRecordService::readRecordMessgeRoomID(
        roomID, BLRecord::kTypePicture, pageSize, 0,
        [self, pageSize](const BLAnswer<QList<BLRecord>>& answer) {
            if (!self)
                return;
            self->m_fetchingRecords = false;
            if (!answer.succeeded())
                return;
            self->m_totalTime = pageSize;
            // A successful answer with no value loads an empty list. m_totalTime is still set, so
            // no second fetch is made.
            self->m_timeline.setRecords(answer.value.value_or(QList<BLRecord>()));
        });
}

void BLLivePlayBackPictures::showPlaybackData(double seconds)
{
    applyTimelineChange(m_timeline.showPlaybackData(seconds));
}

void BLLivePlayBackPictures::seek(double seconds)
{
    m_timeline.setLastIndex(BLLivePlayBackTimeline::kSeek);
    showPlaybackData(seconds);
}

void BLLivePlayBackPictures::rewind()
{
    m_timeline.setLastIndex(BLLivePlayBackTimeline::kNone);
}

void BLLivePlayBackPictures::applyTimelineChange(const BLLivePlayBackTimeline::Change& change)
{
    switch (change.kind) {
    case BLLivePlayBackTimeline::Change::ShowRecord:
        // change.index is used as an index into the timeline's records without a range check.
        setPPTImageReocrd(m_timeline.recordData().at(change.index));
        break;
    case BLLivePlayBackTimeline::Change::ShowHostLayer:
        setpptImageViewShowAndUserInfoViewHide(false);
        break;
    case BLLivePlayBackTimeline::Change::Nothing:
        break;
    }
}

void BLLivePlayBackPictures::setPPTImageReocrd(const BLRecord& record)
{
    setpptImageViewShowAndUserInfoViewHide(true);
    // A record with no content shows an empty address while the picture view stays visible. The
    // hook then reports pictureShown as false even though the host layer is hidden.
    const QString url = record.content() ? record.content()->absolutePictureURL() : QString();
    m_pictureAddress = url;
    if (m_pictureView)
        m_pictureView->setImageWithUrlString(url);
    spdlog::info("setPPTImageReocrd url  =  {}", url.toStdString());
}

void BLLivePlayBackPictures::setpptImageViewShowAndUserInfoViewHide(bool show)
{
    if (!show) {
        // The address and the image are cleared only when switching back to the host layer;
        // showing a picture leaves the old image until the new one loads.
        m_pictureAddress.clear();
        if (m_pictureView)
            m_pictureView->setImage(platform::Image());
    }
    if (m_pictureView)
        m_pictureView->setHidden(!show);
    if (m_userInfoView)
        m_userInfoView->setHidden(show);
}
