#pragma once
// A bar for the top of a live room: the live's title, a count line, and
// either the link "查看直播介绍>>" (before the start) or the strip of the
// online listeners' avatars (while live, room state 4):
//
//     auto* bar = new BLLiveTopInfoView(room);
//     bar->setSuperVC(roomScreen);   // its page scroll locks while the strip drags
//     bar->setDelegate(owner);
//     bar->updateOnlineNumber(count);
//     bar->updateOnlineUsers(users);
//
// The count line colours only its number. The room screen is held weakly
// and the delegate without ownership (weakly when it is a QObject); either
// may be gone. Main thread only.
#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Models/BLUser.h"
#include "BLUI/Live/BLLiveTopInfoViewDelegate.h"
#include "platform/WeakDelegate.h"
#include "platform/ui/View.h"

#include <QList>
#include <QPointer>

#include <memory>

class BLLiveOnlineUsers;
class BLLiveViewController;

namespace platform {
class AttributedLabel;
class CollectionView;
class Label;
}

class BLLiveTopInfoView : public platform::View {
    Q_OBJECT
public:
    static constexpr double kTitleWidthBeforeStart = 250;
    static constexpr double kTitleWidthLive = 140;
    static constexpr double kStripLeft = 150;
    static constexpr double kStripHeight = 30;
    static constexpr double kLinkWidth = 100;

    explicit BLLiveTopInfoView(const BLRoom& room, QWidget* parent = nullptr);
    ~BLLiveTopInfoView() override;

    // The title width of the form the last bar built, shared by all bars.
    static double titleWidth() { return s_titleWidth; }

    void updateOnlineNumber(qint64 number);
    void updateOnlineUsers(const QList<BLUser>& users);

    const BLRoom& room() const { return m_room; }
    const QList<BLUser>& userArray() const { return m_userArray; }
    bool isLiveForm() const;

    BLLiveViewController* superVC() const;
    void setSuperVC(BLLiveViewController* screen);
    void setDelegate(BLLiveTopInfoViewDelegate* delegate) { m_delegate = delegate; }

    platform::Label* themeLabel() const { return m_themeLabel; }
    platform::AttributedLabel* numberLabel() const { return m_numberLabel; }
    // The avatar strip's collection; null before the start.
    platform::CollectionView* collectionView() const;

private:
    class StripTaps;
    void buildCommonViews();
    void buildLinkButton();
    void buildStrip();
    void goToDetail();
    void headImageTapped(const BLUser& user);

    static double s_titleWidth;

    QPointer<platform::Label> m_themeLabel;
    QPointer<platform::AttributedLabel> m_numberLabel;
    QPointer<BLLiveOnlineUsers> m_strip;
    QPointer<BLLiveViewController> m_superVC;
    BLRoom m_room;
    platform::WeakDelegate<BLLiveTopInfoViewDelegate> m_delegate;
    QList<BLUser> m_userArray;
    std::unique_ptr<StripTaps> m_stripTaps;
};
