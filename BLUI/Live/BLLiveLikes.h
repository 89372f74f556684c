#pragma once
// The live room's likes: a listener's taps send them (211 first, then 210)
// and count at once; likes of other members count when they arrive and
// release at most one heart per 80 ms. Their count reaches the label with
// the hearts' next frame: hundreds of likes a second cost one repaint per
// frame for both.
//
// Lifetime and threads: main thread; owned by the room screen. It is the
// delegate of its like area; the count label is the screen's, handed in
// once it is built.
#include "BLUI/Live/BLClikLikeViewDelegate.h"

#include <QObject>
#include <QPointer>

class BLClikLikeView;
class BLLiveRoomFlow;
class BLMessage;
namespace platform {
class Label;
}

class BLLiveLikes final : public QObject, public BLClikLikeViewDelegate {
    Q_OBJECT
public:
    BLLiveLikes(BLLiveRoomFlow& flow, bool isAnchor, qint64 likeNumber, QObject* parent = nullptr);

    void setupLikeView(QWidget* parent);
    void setCountLabel(platform::Label* label) { m_likeCountLabel = label; }
    BLClikLikeView* clikLikeView() const { return m_clikLikeView; }
    qint64 likeNumber() const { return m_likeNumber; }

    // BLClikLikeViewDelegate: the like button releases its own heart on a
    // listener's screen.
    void likeViewCliked() override;
    // A tap on a listener's room: a heart, and a like sent.
    void contentTapped();
    void sendClickLike();
    // Another member's like (the own were counted when sent).
    void receivedLike(const BLMessage& message);
    void showAlikeView();
    void showAlikeViewInterval(qint64 intervalMs);
    void startLikeViewAnimation();
    void updateLikeNumber(qint64 number);

signals:
    // The like area was tapped: the room puts its input away.
    void touched();

private:
    void updateLikeNumberSoon();
    void showPendingLikeNumber();

    BLLiveRoomFlow& m_flow;
    const bool m_isAnchor;
    qint64 m_likeNumber = 0;
    bool m_clickedLike = false;
    bool m_likeLabelPending = false;
    // Seconds since 1970 when the last heart started; 0 before the first.
    double m_lastShowLikeAnimationTime = 0;
    QPointer<BLClikLikeView> m_clikLikeView;
    QPointer<platform::Label> m_likeCountLabel;
};
