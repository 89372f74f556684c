#pragma once
// The live room's pictures: the host's board (tool-bar entry 1) and pager,
// which announce the picture on screen (300) and its close (301), and a
// listener's side of them: the picture alone on a page left of the room's
// controls, and the one-time tip that the room can be swiped away.
//
// Lifetime and threads: main thread; owned by the room screen, whose room
// it reads as it is at each moment (it goes on air) and whose views it
// shows and hides around a picture (the host's card, the background, the
// listener's pages). It is the delegate of its pager.
#include "BLUI/Live/BLLiveShowImagesViewDelegate.h"
#include "BLUI/Live/BLSelectPicturesViewController.h"

#include <QObject>
#include <QPointer>

class BLCleanScreenTipView;
class BLLiveInfomationView;
class BLLiveRoomFlow;
class BLLiveShowImagesView;
class BLLiveShowPictureView;
class BLMessage;
class BLRoom;
class BLViewController;
namespace platform {
class Button;
class ImageView;
class ScrollView;
} // namespace platform

class BLLivePictures final : public QObject, public BLLiveShowImagesViewDelegate {
    Q_OBJECT
public:
    // The screen's views a picture covers or moves.
    struct RoomViews {
        QPointer<BLLiveInfomationView> card;
        QPointer<platform::ImageView> background;
        QPointer<platform::ScrollView> pages;
        QPointer<platform::Button> content;
    };

    BLLivePictures(BLViewController& screen, BLLiveRoomFlow& flow, const BLRoom& room, bool isAnchor,
                   QObject* parent = nullptr);

    // The host's pager, or the listener's picture view, under the room.
    void setupShowImagesView();
    void setupPictureView();
    // After the room's views: the host's board (the screen makes it its
    // child page), the listener's pages.
    void setupPictures(const RoomViews& views);

    void selectImage();
    void showImages(const QList<BLSelectPictureViewModel>& list, long index);
    void deleteImageAtIndex(long index, const QList<BLSelectPictureViewModel>& list);
    // BLLiveShowImagesViewDelegate
    void sendImageWithUrl(const QString& url) override;
    void clikeImageWithPicModel(const BLSelectPictureViewModel& picture) override;
    void recordPictureOperation(const QString& url);
    // A listener's side of 300 and 301.
    void receivedShowPicture(const BLMessage& message);
    void setBackImageWithUrl(const QString& url);
    void closeShowImage();
    BLCleanScreenTipView* cleanScreenTipView();
    void setBackgroundImages(const QList<BLSelectPictureViewModel>& imageArray);

    // The last picture the host showed, announced to later listeners.
    void announcePicture();
    const QString& backImageUrl() const { return m_backImageUrl; }
    void setBackImageUrl(const QString& url) { m_backImageUrl = url; }
    BLSelectPicturesViewController* selectPicturesViewController() const { return m_selectPicturesViewController; }
    BLLiveShowImagesView* showImagesView() const { return m_showImagesView; }
    BLLiveShowPictureView* pictureView() const { return m_pictureView; }

signals:
    // The picture on screen was tapped: as a tap on the room.
    void pictureTapped();

private:
    void setupSelectPictureView();
    void showPictureLayer(bool shown);
    void showListenerPages(const QSizeF& screen);
    void pageScrolled();

    BLViewController& m_screen;
    BLLiveRoomFlow& m_flow;
    const BLRoom& m_room;
    const bool m_isAnchor;
    RoomViews m_views;
    QPointer<BLSelectPicturesViewController> m_selectPicturesViewController;
    QPointer<BLLiveShowImagesView> m_showImagesView;
    QPointer<BLLiveShowPictureView> m_pictureView;
    QPointer<QWidget> m_leftViewOfScrollView;
    QPointer<BLCleanScreenTipView> m_cleanScreenTipView;
    // The last picture the host showed (set by the picture board): a
    // listener who enters later is shown it.
    QString m_backImageUrl;
};
