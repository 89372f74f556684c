#pragma once
// Profile editing ("完善信息"): avatar, nickname (15 UTF-16 units), sex and
// introduction (30 units) of the signed-in user, saved to the service.
// A save that succeeds rewrites the stored user (the service does that),
// shows "保存成功" and pops the screen; a failure keeps what was entered.
//
// Limits cut at a character boundary, and never while an input method is
// still composing. The progress indicator always goes when the answer
// comes, also after the screen has gone.
#include "BLBusiness/Models/BLUser.h"
#include "BLBusiness/Services/BLMeService.h"
#include "BLUI/Common/BLViewController.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <QByteArray>
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <QPointer>

#include <optional>


class BLUserInfoViewController : public BLViewController,
                                 public platform::TextFieldDelegate,
                                 public platform::TextViewDelegate {
    Q_OBJECT
public:
    static constexpr int kNicknameLimit = 15;
    static constexpr int kSummaryLimit = 30;
    static constexpr double kAvatarTop = 94;
    static constexpr const char* kTitle = "完善信息";
    static constexpr const char* kRemainingFormat = "还可以输入%d个字";
    static constexpr const char* kSaved = "保存成功";

    explicit BLUserInfoViewController(const BLUser& user);
    ~BLUserInfoViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The avatar's top while the keyboard shows for the focused field, on
    // the 480- and 568-point screens; none elsewhere.
    static std::optional<double> keyboardAvatarTop(double screenHeight, bool introductionFocused);

    int sex() const { return m_sex; }
    const QByteArray& avatarData() const { return m_avatarData; }
    platform::Button* avatarButton() const { return m_avatarButton; }
    platform::Button* manButton() const { return m_manButton; }
    platform::Button* womanButton() const { return m_womanButton; }
    platform::TextField* nicknameTextfield() const { return m_nicknameTextfield; }
    platform::TextView* summaryTextView() const { return m_summaryTextView; }
    platform::Label* nicknameLengthLabel() const { return m_nicknameLengthLabel; }
    platform::Label* summaryLengthLabel() const { return m_summaryLengthLabel; }

    void saveUserInfo();
    void sexSelected(platform::Button* button);
    void didPickAvatar(const QImage& image);
    void textFieldDidChange();
    void keyboardDidShown();
    void keyboardWillShown();
    void keyboardWillBeHidden();

    // Delegates.
    bool textFieldShouldBeginEditing(platform::TextField* textField) override;
    bool textFieldShouldEndEditing(platform::TextField* textField) override;
    bool textViewShouldBeginEditing(platform::TextView* textView) override;
    bool textViewShouldEndEditing(platform::TextView* textView) override;
    bool textViewShouldChangeTextInRange(platform::TextView* textView, const platform::TextRange& range,
                                         const QString& text) override;
    void textViewDidChange(platform::TextView* textView) override;

private:
    void setupViews();
    void setupContent(const BLUser& user);
    static void showOneWholeLine(platform::TextView* textView);
    platform::View* newLine(QWidget* below, double gap);
    platform::Label* newCounter(QWidget* line, int remaining);
    platform::Button* newSexButton(const char* name, const char* image, const char* title);
    void moveAvatarTop(double top);
    void showAvatar(const QImage& image);
    static QString remainingText(int remaining);

    BLUser m_user;
    QByteArray m_avatarData;
    int m_sex = 0;
    QPointer<platform::Button> m_avatarButton;
    QPointer<platform::Button> m_manButton;
    QPointer<platform::Button> m_womanButton;
    QPointer<platform::TextField> m_nicknameTextfield;
    QPointer<platform::TextView> m_summaryTextView;
    QPointer<platform::Label> m_nicknameLengthLabel;
    QPointer<platform::Label> m_summaryLengthLabel;
    QPointer<platform::Label> m_titleLabel;
    platform::ObserverToken m_didShow;
    platform::ObserverToken m_willShow;
    platform::ObserverToken m_willHide;
    BLMeService* m_meService = new BLMeService(this);
};
