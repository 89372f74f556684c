#pragma once
// The host's editor of the live's introduction, pushed from the room's
// introduction sheet: a text view under a bar with "取消" and "保存".
//
//     auto* editor = new BLModifyIntroductionViewController;
//     editor->setRoom(room);
//     editor->setCallBack([](const BLRoom& saved) { ... });
//     navigationController()->pushViewController(editor, true);
//
// "保存" sends the text trimmed of white space and line breaks through the
// live service; blank text is never sent, and after the first edit it
// disables the button. Success hands the room as the server now holds it
// to the callback and pops the page; failure shows "修改直播间简介失败" and
// keeps the text. While the request runs "保存" is disabled and the rest of
// the page stays usable. A save once sent cannot be taken back: its saved
// room reaches the callback also after "取消" or once the page has gone
// (the callback must guard what it captures). The page pops itself once,
// whatever the taps.
//
// Lifetime and threads: main thread. The live service is the page's child
// (a save is kept alive past it); keyboard notifications are observed while
// the page is on screen.
#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Services/BLLiveService.h"
#include "BLUI/Common/BLViewController.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/TextView.h"

#include <QPointer>

#include <functional>

namespace platform {
class Button;
}

class BLModifyIntroductionViewController : public BLViewController, public platform::TextViewDelegate {
    Q_OBJECT
public:
    using CallBack = std::function<void(const BLRoom& room)>;

    static constexpr double kTextTop = 64;
    static constexpr double kTextSide = 15;
    static constexpr double kKeyboardAnimation = 0.5;

    BLModifyIntroductionViewController();
    ~BLModifyIntroductionViewController() override;

    const BLRoom& room() const { return m_room; }
    void setRoom(const BLRoom& room) { m_room = room; }
    void setCallBack(CallBack block) { m_block = std::move(block); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void touchesBegan(QMouseEvent* event) override;

    void textViewDidChange(platform::TextView* textView) override;

    void leftButtonDidClick();
    void rightButtonDidClick();

    platform::TextView* textView() const { return m_textView; }
    platform::Button* saveButton() const { return m_saveButton; }
    BLLiveService* service() const { return m_service; }

private:
    void setupNavigation();
    void setupTextView();
    platform::Button* barButton(const QString& title, const QColor& color, const QString& name);
    void keyboardDidShow(const platform::Notification& notification);
    void keyboardWillHide();
    void moveTextBottom(double bottom);
    void leave();
    void saveAnswered(bool saved);
    // "保存" is usable while no save is on its way and the text is not blank.
    void setSaving(bool saving);

    BLRoom m_room;
    QPointer<platform::TextView> m_textView;
    QPointer<BLLiveService> m_service;
    QPointer<platform::Button> m_saveButton;
    CallBack m_block;
    bool m_saving = false;
    bool m_leaving = false;

    platform::ObserverToken m_didShow;
    platform::ObserverToken m_willHide;
};
