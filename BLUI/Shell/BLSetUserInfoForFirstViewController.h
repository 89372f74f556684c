#pragma once
// Asks a user who has no nickname yet for one (1 to 15 characters) and,
// if they like, for an avatar; saves both through the profile service and
// then enters the application (a new tab bar as the window's root). It is
// pushed on the login stack after a phone login, or presented over the tab
// bar at a signed-in start; it offers no way back. A failed save keeps
// what was typed and picked. What the user asked the router for while the
// page showed (a tapped push) opens under the new tabs once it is saved.
#include "BLBusiness/Models/BLUser.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Shell/BLKeyboardObserver.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

#include <QImage>
#include <QPointer>

#include <optional>

class BLMeService;

class BLSetUserInfoForFirstViewController : public BLViewController {
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 15;
    static constexpr int kAvatarJpegQuality = 50;
    static constexpr double kAvatarSize = 98;
    static constexpr double kAvatarTop = 104;

    static constexpr const char* kTitle = "设置昵称";
    static constexpr const char* kUploadTitle = "上传头像";
    static constexpr const char* kNamePlaceholder = "设置个昵称吧";
    static constexpr const char* kEnterFormat = "进入%@";
    static constexpr const char* kSavingProgress = "正在保存用户信息";
    static constexpr const char* kSavedToast = "设置用户信息成功";

    BLSetUserInfoForFirstViewController();
    ~BLSetUserInfoForFirstViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void textFieldDidChange();
    void enterButtonDidClicked();
    void avatarButtonDidClicked();
    void didPickAvatar(const QImage& image);
    void openDiscoveryViewController();
    void keyboardWillShown();
    void keyboardWillBeHidden();

    // The longest start of the text, at most `length` UTF-16 units, that
    // ends on a character boundary.
    static QString cutAtCharacterBoundary(const QString& text, int length);
    // The avatar top while the keyboard shows, by screen height; none when
    // the page does not move on that screen.
    static std::optional<double> keyboardAvatarTop(double screenHeight);

    platform::TextField* nameField() const { return m_nameField; }
    platform::Button* enterButton() const { return m_enterButton; }
    platform::Button* avatarButton() const { return m_avatarButton; }
    platform::Label* uploadLabel() const { return m_uploadLabel; }
    const BLUser& user() const { return m_user; }

private:
    void setupViews();
    void setupAvatarButton();
    void setupNameField();
    void setupEnterButton(QWidget* line);
    void setupNavigationBar();
    void moveAvatarTop(double top);

    QPointer<platform::TextField> m_nameField;
    QPointer<platform::Button> m_enterButton;
    QPointer<platform::Button> m_avatarButton;
    QPointer<platform::Label> m_uploadLabel;
    QPointer<BLMeService> m_service;
    BLUser m_user;
    bool m_isSaving = false;
    BLKeyboardObserver m_keyboardObserver;
};
