#pragma once
// The about page: the logo, "<display name> <version>版", the slogan and a
// footer line. Five taps on the logo present the log viewer.
#include "BLUI/Common/BLViewController.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <QPointer>


class BLAboutAppViewController : public BLViewController {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "关于声屿Live";
    static constexpr const char* kInfoFormat = "%@ %@版";
    static constexpr const char* kSlogan = "来声屿Live，听顶级大咖亲口跟你讲";
    static constexpr const char* kFooter = "声屿Live 版权所有";
    static constexpr int kLogTaps = 5;

    BLAboutAppViewController() = default;

    void viewDidLoad() override;
    void showLogView();

    platform::ImageView* logoImageView() const { return m_logoImageView; }
    platform::Label* appInfoLabel() const { return m_appInfoLabel; }
    platform::Label* appSloganLabel() const { return m_appSloganLabel; }
    platform::Label* footerLabel() const { return m_footerLabel; }

private:
    void initView();
    void addTestGusture(QWidget* view);

    QPointer<platform::ImageView> m_logoImageView;
    QPointer<platform::Label> m_appInfoLabel;
    QPointer<platform::Label> m_appSloganLabel;
    QPointer<platform::Label> m_footerLabel;
};
