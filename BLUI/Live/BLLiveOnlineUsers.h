#pragma once
// The strip of avatars of the users in the live room, scrolling sideways,
// one 30 x 30 avatar per user in the order given.
//
//     auto* strip = new BLLiveOnlineUsers;
//     strip->setSuperVC(roomScreen);   // its page scroll locks while the strip drags
//     strip->setDelegate(roomScreen);  // taps on avatars
//     strip->updateOnlineUsers(users);
//
// While the strip itself scrolls, the room screen's outer scroll view stops
// scrolling; it scrolls again once the finger lifts or the strip comes to
// rest, so a swipe along the strip never moves the room's page. Main
// thread only.
#include "BLBusiness/Models/BLUser.h"
#include "BLUI/Live/BLLiveOnlineUsersDelegate.h"
#include "platform/WeakDelegate.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/View.h"

#include <QList>
#include <QPointer>

#include <memory>

class BLLiveViewController;

class BLLiveOnlineUsers : public platform::View {
    Q_OBJECT
public:
    static constexpr double kAvatarSide = 30;
    static constexpr double kSpacing = 5;
    static constexpr const char* kCellIdentifier = "cell";

    // The widest strip within `available` points whose right edge falls
    // after a whole avatar, so that at rest none shows cut in part.
    static double widthForWholeAvatars(double available);

    explicit BLLiveOnlineUsers(QWidget* parent = nullptr);
    ~BLLiveOnlineUsers() override;

    // Replaces the list with the users given and reloads.
    void updateOnlineUsers(const QList<BLUser>& users);
    const QList<BLUser>& userArray() const { return m_userArray; }
    // The same as updateOnlineUsers: the strip never shows a list other
    // than the one it holds, so a new list always reloads it.
    void setUserArray(const QList<BLUser>& userArray);

    // The room screen whose page scroll locks while the strip drags; held
    // weakly.
    BLLiveViewController* superVC() const { return m_superVC; }
    void setSuperVC(BLLiveViewController* screen);
    // Hears taps on avatars; held weakly.
    BLLiveOnlineUsersDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(BLLiveOnlineUsersDelegate* delegate) { m_delegate = delegate; }
    platform::CollectionView* collectionView() const { return m_collectionView; }

private:
    class Source;
    void setPageScrollEnabled(bool enabled);
    void userTapped(int index);

    QPointer<BLLiveViewController> m_superVC;
    QPointer<platform::CollectionView> m_collectionView;
    platform::WeakDelegate<BLLiveOnlineUsersDelegate> m_delegate;
    QList<BLUser> m_userArray;
    std::unique_ptr<Source> m_source;
};
