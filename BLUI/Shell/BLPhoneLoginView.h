#pragma once
// The form for a mainland mobile number and its 4-digit SMS code: a phone
// row, a code row with the send-code button, and a wide action button. It
// cleans what is typed (digits only in the phone, at most 11; at most 4
// characters in the code), keeps each button enabled only while its input
// is complete, and hands the taps to its owner; it sends nothing itself.
// Type 0 is the login form, type 1 the bind form (only the action button's
// title differs).
#include "BLUI/Common/BLCodeButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

#include <QPointer>
#include <QString>

#include <functional>

class BLPhoneLoginView : public platform::View, public platform::TextFieldDelegate {
    Q_OBJECT
public:
    using LoginClickCallBack = std::function<void(platform::Button* loginButton, const QString& phone,
                                                  const QString& code)>;
    using SendCodeCallBack = std::function<void(BLCodeButton* codeButton, const QString& phone,
                                                const QString& code)>;

    static constexpr double kRowHeight = 54;
    static constexpr double kButtonHeight = 44;
    static constexpr double kButtonGap = 22;
    static constexpr double kLineWidth = 0.5;
    // From the phone row's top to the action button's bottom.
    static constexpr double kContentHeight = 2 * kRowHeight + kLineWidth + kButtonGap + kButtonHeight;
    static constexpr int kPhoneLength = 11;
    static constexpr int kCodeLength = 4;

    static constexpr const char* kPhonePlaceholder = "输入手机号码";
    static constexpr const char* kCodePlaceholder = "输入短信验证码";
    static constexpr const char* kSendCodeTitle = "发送验证码";
    static constexpr const char* kLoginTitle = "来不及了，快登录";
    static constexpr const char* kBindTitle = "绑定手机号";

    explicit BLPhoneLoginView(int type = 0, QWidget* parent = nullptr);
    ~BLPhoneLoginView() override;

    void setLoginClickCallBack(LoginClickCallBack block) { m_block = std::move(block); }
    void setSendCodeCallBack(SendCodeCallBack block) { m_sendCodeBlock = std::move(block); }

    // The phone without its spaces, and the code as typed.
    QString phoneString() const;
    QString codeString() const;
    void resignFirstResponderForPhoneLoginView();

    void loginButtonDidClick();
    void fetchCodeButtonDidClick(BLCodeButton* button);
    void textFieldEditingChanged(platform::TextField* textField);

    bool textFieldShouldReturn(platform::TextField* textField) override;

    platform::TextField* phoneField() const { return m_phoneField; }
    platform::TextField* codeField() const { return m_codeField; }
    platform::Button* loginButton() const { return m_loginButton; }
    BLCodeButton* sendCodeButton() const { return m_sendCodeButton; }
    platform::Button* phoneClearButton() const { return m_phoneClearButton; }
    platform::Button* codeClearButton() const { return m_codeClearButton; }

    // The phone is a mainland mobile number; the code is 4 characters that
    // read as a whole number.
    bool isPhoneValid() const;
    bool isCodeComplete() const;

    QSize sizeHint() const override;

private:
    platform::View* addRow(double top);
    platform::TextField* addField(QWidget* row, const QString& name, const QString& placeholder);
    platform::Button* addClearButton(platform::TextField* field, const QString& name);
    void setupCodeButton(QWidget* row);
    void setupLoginButton(int type);
    void clearField(platform::TextField* field);
    void updateClearButton(platform::TextField* field);
    void cleanInput();
    void updateButtons();

    QPointer<platform::TextField> m_phoneField;
    QPointer<platform::TextField> m_codeField;
    QPointer<platform::Button> m_loginButton;
    QPointer<BLCodeButton> m_sendCodeButton;
    QPointer<platform::Button> m_phoneClearButton;
    QPointer<platform::Button> m_codeClearButton;
    LoginClickCallBack m_block;
    SendCodeCallBack m_sendCodeBlock;
};
