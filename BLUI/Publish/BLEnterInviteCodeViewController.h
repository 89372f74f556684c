#pragma once
// The page on which a signed-in listener enters a four-character invite
// code to become a host. The tab bar's centre button presents it, as the
// root of a new navigation stack, to users whose stored host flag is off.
//
// Each of the four fields takes one character; the page applies every
// edit itself (the should-change hook always refuses) so that a character
// moves the focus on, a delete empties the field and moves it back, and a
// paste or a composed input of two or more UTF-16 units changes nothing.
// The confirm button turns on when a character lands while the other three
// are filled. An accepted code (200) marks the stored user as host and
// pushes the publish page onto this stack; 1025 (a host already) pushes it
// without marking; any other answer shows its message and keeps the fields.
//
// Host rights are the server's: the stored flag only picks the page the
// centre button opens. The service is the page's child, but the check is
// kept to its answer (keepAlive at the call), so its answer always arrives:
// the shared progress always hides and the host flag is stored even when
// the page has gone meanwhile.
#include "BLBusiness/Services/BLInviteCodeService.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Publish/BLCardKeyboardShift.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

#include <QPointer>

#include <array>

class BLEnterInviteCodeViewController : public BLViewController, public platform::TextFieldDelegate {
    Q_OBJECT
public:
    static constexpr int kCodeLength = 4;
    static constexpr const char* kHintText = "请输入邀请码开通语音直播";
    static constexpr const char* kHintHighlight = "邀请码";
    static constexpr const char* kOkTitle = "开通语音直播";

    BLEnterInviteCodeViewController();
    ~BLEnterInviteCodeViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void checkInviteCode();
    void startPublishLivePage(platform::ViewController* from);
    void startDoneSummaryPage(platform::ViewController* from);
    void hiddenKeyBoard();
    // Observes the keyboard's will-show and will-hide, on the 480 and 568
    // point high screens only (the card moves clear of it); run on every
    // appearance, undone on every disappearance.
    void initKeyBoardNotification();

    bool textFieldShouldChangeCharactersInRange(platform::TextField* textField, const platform::TextRange& range,
                                                const QString& replacement) override;

    // 1 to 4, left to right.
    platform::TextField* numberTextField(int number) const;
    platform::Button* okButton() const { return m_okButton; }
    platform::View* backgroundTopView() const { return m_backgroundTopView; }
    BLCardKeyboardShift& keyboardShift() { return m_keyboardShift; }

private:
    void setupViews();
    void setupHint(QWidget* group);
    void setupFields(QWidget* group);
    void setupOkButton();
    void focusField(int index);
    bool allFieldsFilled() const;

    std::array<QPointer<platform::TextField>, kCodeLength> m_fields;
    QPointer<platform::Button> m_okButton;
    QPointer<platform::View> m_backgroundTopView;
    BLCardKeyboardShift m_keyboardShift;
    bool m_isChecking = false;
    BLInviteCodeService* m_inviteCodeService = new BLInviteCodeService(this);
};
