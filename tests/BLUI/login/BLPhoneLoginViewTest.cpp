// The phone form cleans and limits what is typed and enables its buttons
// only for complete input, for both its login and its bind variant.
#include "BLUI/Common/BLCodeButton.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Shell/BLPhoneLoginView.h"
#include "platform/ui/View.h"

#include "BLUI/login/LoginTestSupport.h"

using platform::TextField;
using namespace std::chrono_literals;

namespace {

// The parameter is the form's variant, 0 for login and 1 for bind, and the constructor already
// reads it to build the form.
class PhoneForm : public ::testing::TestWithParam<int> {
protected:
    PhoneForm()
    {
        auto* screen = new BLViewController;
        window.setRootViewController(screen);
        window.makeKeyAndVisible();
        form = new BLPhoneLoginView(GetParam());
        platform::addSubview(screen->view(), form);
        // The form is as wide as the main screen and as tall as its own size hint, placed 100
        // points down.
        platform::setFrame(form, QRectF(0, 100, platform::mainScreenBounds().width(), form->sizeHint().height()));
        time.advance(1s);
        bltest::processEvents();
    }

    // Puts the texts in place as earlier typing would have, then focuses.
    void prepare(const QString& phone, const QString& code, TextField* focused)
    {
        form->phoneField()->setText(phone);
        form->codeField()->setText(code);
        // Focus is given last, so the focused field is the one each case types into or presses
        // return in.
        focused->becomeFirstResponder();
    }

    platform::ManualTime time;
    platform::Window window;
    BLPhoneLoginView* form = nullptr;
};

// Which of the two fields a case types into.
enum class Field { Phone, Code };

} // namespace

TEST_P(PhoneForm, EditsAreCleanedAndButtonsFollowTheInput)
{
    // Each row prepares both fields, types into one of them at its end, and gives the texts, focus
    // and button states that follow; in the phone field a pasted "138 0013 8000" loses its spaces
    // and, at eleven digits, moves focus to the code, thirteen digits are cut to eleven without
    // moving focus, letters are dropped and leave 1380013, which is too short for either button,
    // and 12345678901 is kept but does not enable sending a code.
    const struct {
        const char* name;
        const char* phone;
        const char* code;
        Field field;
        const char* typed;
        const char* phoneAfter;
        const char* codeAfter;
        bool focusOnCode;
        bool loginEnabled;
        bool sendCodeEnabled;
    } cases[] = {
        {"pasted grouped number", "", "", Field::Phone, "138 0013 8000", "13800138000", "", true, false, true},
        {"thirteen digits", "", "", Field::Phone, "1380013800012", "13800138000", "", false, false, true},
        {"letters in the phone", "", "", Field::Phone, "138abc0013", "1380013", "", false, false, false},
        {"not a mobile number", "", "", Field::Phone, "12345678901", "12345678901", "", false, false, false},
        {"fifth code digit", "13800138000", "1234", Field::Code, "5", "13800138000", "1234", true, true, true},
        {"complete code", "13800138000", "123", Field::Code, "4", "13800138000", "1234", true, true, true},
        {"letters in the code", "13800138000", "1", Field::Code, "2a4", "13800138000", "12a4", true, false, true},
        {"code without phone", "", "", Field::Code, "1234", "", "1234", true, false, false},
    };
    // In the code field a fifth digit is refused, letters are kept but keep login off, and a code
    // without a phone never enables sending.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextField* field = c.field == Field::Phone ? form->phoneField() : form->codeField();
        prepare(QString::fromUtf8(c.phone), QString::fromUtf8(c.code), field);
        // The cursor goes to the end so the typed text is added after the prepared text.
        field->setCursorPosition(int(field->text().size()));
        field->insertText(QString::fromUtf8(c.typed));
        EXPECT_EQ(form->phoneField()->text(), QString::fromUtf8(c.phoneAfter));
        EXPECT_EQ(form->codeField()->text(), QString::fromUtf8(c.codeAfter));
        // Focus on the code field is checked in every row, whichever field was typed into.
        EXPECT_EQ(form->codeField()->isFirstResponder(), c.focusOnCode);
        EXPECT_EQ(form->loginButton()->isEnabled(), c.loginEnabled);
        EXPECT_EQ(form->sendCodeButton()->isEnabled(), c.sendCodeEnabled);
    }
}

TEST_P(PhoneForm, NothingIsFilteredWhileAnInputMethodComposes)
{
    // Ten digits, one short of a phone number.
    prepare("1380013800", "", form->phoneField());
    form->phoneField()->setMarkedText(QStringLiteral("yi"));
    // Committed text typed while the composition is open stays as it is.
    form->phoneField()->insertText(QStringLiteral("0 x99"));
    EXPECT_EQ(form->phoneField()->text(), QStringLiteral("13800138000 x99"));
    EXPECT_TRUE(form->phoneField()->isFirstResponder());
    EXPECT_FALSE(form->loginButton()->isEnabled());

    // The composition ends without a commit: now the digits are kept and
    // cut to the first 11.
    form->phoneField()->setMarkedText(QString());
    // "13800138000 x99" keeps the digits 1380013800099, and its first eleven are 13800138000.
    EXPECT_EQ(form->phoneField()->text(), QStringLiteral("13800138000"));

    // The code field follows the same rule: 123 plus the composed 456 gives 123456, which is cut
    // to its first four digits once unmarkText ends the composition.
    prepare("13800138000", "123", form->codeField());
    form->codeField()->setMarkedText(QStringLiteral("wu"));
    form->codeField()->insertText(QStringLiteral("456"));
    EXPECT_EQ(form->codeField()->text(), QStringLiteral("123456"));
    form->codeField()->unmarkText();
    EXPECT_EQ(form->codeField()->text(), QStringLiteral("1234")) << "cut once the composition ends";
}

TEST_P(PhoneForm, TheCodeButtonStaysOffWhileItsOwnerHoldsIt)
{
    // Eleven digits typed from empty make the phone valid, so the send-code button comes on.
    prepare("", "", form->phoneField());
    form->phoneField()->insertText(QStringLiteral("13800138000"));
    ASSERT_TRUE(form->sendCodeButton()->isEnabled());
    // The owner takes the button's touches for its request and count-down.
    platform::setUserInteractionEnabled(form->sendCodeButton(), false);
    // While touches are off and the owner has disabled the button, no edit to either field may
    // turn it back on, not even a phone edit that stays valid.
    form->sendCodeButton()->setEnabled(false);
    form->codeField()->insertText(QStringLiteral("1"));
    form->phoneField()->becomeFirstResponder();
    // Deleting the last digit and typing it again leaves the same valid phone.
    form->phoneField()->deleteBackward();
    form->phoneField()->insertText(QStringLiteral("0"));
    EXPECT_TRUE(form->isPhoneValid());
    EXPECT_FALSE(form->sendCodeButton()->isEnabled());
    // Once touches are back, the next edit enables the button again, because the phone is still
    // valid.
    platform::setUserInteractionEnabled(form->sendCodeButton(), true);
    form->codeField()->insertText(QStringLiteral("2"));
    EXPECT_TRUE(form->sendCodeButton()->isEnabled());
}

TEST_P(PhoneForm, TheReturnKeyLogsInMovesOnOrRefuses)
{
    // Each login the form hands out is recorded as "phone/code".
    QStringList logins;
    form->setLoginClickCallBack(
        [&](platform::Button*, const QString& phone, const QString& code) { logins << phone + QLatin1Char('/') + code; });
    // Each row gives the return key's answer, the number of logins and where focus goes: a
    // complete form logs in and takes focus from both fields, a valid phone with a two-digit code
    // answers true and moves focus to the code, and a seven-digit phone answers false and does
    // nothing.
    const struct {
        const char* name;
        const char* phone;
        const char* code;
        bool answer;
        int logins;
        bool focusOnCode;
    } cases[] = {
        {"complete", "13800138000", "1234", true, 1, false},
        {"phone only", "13800138000", "12", true, 0, true},
        {"bad phone", "1380013", "1234", false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logins.clear();
        prepare(QString::fromUtf8(c.phone), QString::fromUtf8(c.code), form->phoneField());
        // Return is pressed in the phone field in every row.
        EXPECT_EQ(form->textFieldShouldReturn(form->phoneField()), c.answer);
        EXPECT_EQ(logins.size(), c.logins);
        EXPECT_EQ(form->codeField()->isFirstResponder(), c.focusOnCode);
        if (c.logins) {
            EXPECT_FALSE(form->phoneField()->isFirstResponder() || form->codeField()->isFirstResponder());
        }
    }
}

TEST_P(PhoneForm, ButtonsHandTheInputToTheOwner)
{
    QStringList calls;
    // Each callback checks that it received its own button, then records the cleaned phone and the
    // code.
    form->setLoginClickCallBack([&](platform::Button* button, const QString& phone, const QString& code) {
        EXPECT_EQ(button, form->loginButton());
        calls << QStringLiteral("login ") + phone + QLatin1Char(' ') + code;
    });
    form->setSendCodeCallBack([&](BLCodeButton* button, const QString& phone, const QString& code) {
        EXPECT_EQ(button, form->sendCodeButton());
        calls << QStringLiteral("code ") + phone + QLatin1Char(' ') + code;
    });
    prepare("", "", form->phoneField());
    // The grouped number is cleaned to 13800138000 before either callback sees it.
    form->phoneField()->insertText(QStringLiteral("138 0013 8000"));
    form->codeField()->insertText(QStringLiteral("1234"));
    form->sendCodeButton()->click();
    form->loginButton()->click();
    // Each click calls only its own callback, and the calls come in click order.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("code 13800138000 1234"), QStringLiteral("login 13800138000 1234")}));
}

TEST_P(PhoneForm, ClearButtonsEmptyTheirFieldAndTurnTheActionOff)
{
    prepare("", "", form->phoneField());
    // With the phone field focused but empty, its clear button is hidden.
    EXPECT_FALSE(form->phoneClearButton()->isVisible());
    form->phoneField()->insertText(QStringLiteral("13800138000"));
    form->codeField()->insertText(QStringLiteral("1234"));
    ASSERT_TRUE(form->loginButton()->isEnabled());
    EXPECT_TRUE(form->codeClearButton()->isVisible());
    EXPECT_FALSE(form->phoneClearButton()->isVisible()) << "only the edited field shows its clear button";

    // Clearing the code empties it, and with no code the login button turns off.
    form->codeClearButton()->click();
    EXPECT_EQ(form->codeField()->text(), QString());
    EXPECT_FALSE(form->loginButton()->isEnabled());
    EXPECT_TRUE(form->codeClearButton()->isVisible()) << "stays until the next edit";
    form->codeField()->insertText(QStringLiteral("1"));
    // Typing a digit and deleting it leaves the edited field empty, and that hides the clear
    // button.
    form->codeField()->deleteBackward();
    EXPECT_FALSE(form->codeClearButton()->isVisible());
}

TEST_P(PhoneForm, OnlyTheActionTitleTellsTheVariantsApart)
{
    // Only this title changes with the parameter: 1 gives the bind title and 0 the login title.
    EXPECT_EQ(form->loginButton()->currentTitle(),
              GetParam() == 1 ? QStringLiteral("绑定手机号") : QStringLiteral("来不及了，快登录"));
    EXPECT_EQ(form->sendCodeButton()->currentTitle(), QStringLiteral("发送验证码"));
    EXPECT_EQ(form->phoneField()->placeholder(), QStringLiteral("输入手机号码"));
    EXPECT_EQ(form->codeField()->placeholder(), QStringLiteral("输入短信验证码"));
    EXPECT_FALSE(form->loginButton()->isEnabled());
    EXPECT_FALSE(form->sendCodeButton()->isEnabled());
    EXPECT_EQ(form->phoneField()->keyboardType(), TextField::KeyboardType::NumberPad);
    platform::layoutIfNeeded(form);
    const double width = platform::frame(form).width();
    // The button spans the form with 24 points on each side; its top at 130.5 plus its height of
    // 44 gives 174.5, the content height checked next, so the button ends at the bottom of the
    // content.
    EXPECT_EQ(platform::frame(form->loginButton()), QRectF(24, 130.5, width - 48, 44));
    EXPECT_DOUBLE_EQ(BLPhoneLoginView::kContentHeight, 174.5);
}

// Runs every test once for each variant and names the two runs Login and Bind.
INSTANTIATE_TEST_SUITE_P(Types, PhoneForm, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Login" : "Bind"; });
