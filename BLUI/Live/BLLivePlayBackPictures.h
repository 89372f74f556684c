#pragma once
// The replay's timeline of pictures: the playback records, fetched once the
// recording's length is known, and the host's picture in step with the
// playback time (BLLivePlayBackTimeline), shown over the host layer (ring,
// avatar, title, name) or in place of it.
//
//     auto* pictures = new BLLivePlayBackPictures(pictureView, userInfoView, screen);
//     pictures->fetchPlaybackData(roomID, minutes);   // when the player can play through
//     pictures->showPlaybackData(seconds);            // each tick while playing
//
// Lifetime and threads: main thread; owned by the screen. A record answer
// that comes after the part went is dropped.
#include "BLBusiness/Models/BLRecord.h"
#include "BLUI/Live/BLLivePlayBackTimeline.h"

#include <QObject>
#include <QPointer>

class BLLiveShowPictureView;

class BLLivePlayBackPictures : public QObject {
    Q_OBJECT
public:
    BLLivePlayBackPictures(BLLiveShowPictureView* pictureView, QWidget* userInfoView, QObject* parent);

    // The records of this room for a recording of this many minutes, asked
    // for until one answer succeeds.
    void fetchPlaybackData(qint64 roomID, double minutes);
    // The timeline step at a playback time in seconds.
    void showPlaybackData(double seconds);
    // After a seek: the picture due at this time, found at once.
    void seek(double seconds);
    // The recording ended: the pictures start again from the first record.
    void rewind();

    void setPPTImageReocrd(const BLRecord& record);
    // The picture when show, else the host layer (the picture cleared).
    void setpptImageViewShowAndUserInfoViewHide(bool show);

    const BLLivePlayBackTimeline& timeline() const { return m_timeline; }
    // 0 until the records came, then the page size they were asked with.
    qint64 totalTime() const { return m_totalTime; }
    // The address of the picture on screen, empty while the host layer shows.
    QString pictureAddress() const { return m_pictureAddress; }

private:
    void applyTimelineChange(const BLLivePlayBackTimeline::Change& change);

    QPointer<BLLiveShowPictureView> m_pictureView;
    QPointer<QWidget> m_userInfoView;
    BLLivePlayBackTimeline m_timeline;
    qint64 m_totalTime = 0;
    bool m_fetchingRecords = false;
    QString m_pictureAddress;
};
