#pragma once
// The page that congratulates a new host, asks for a short personal
// introduction, saves it to the profile and then opens the publish page.
// Only the invite page's startDoneSummaryPage() pushes it; after a code
// check the invite page goes straight to the publish page instead.
//
// The service is the page's child, but the save is kept to its answer
// (keepAlive at the call), so the answer always arrives, also after the
// page went: the progress hides, and a page that has gone meanwhile pushes
// nothing.
#include "BLBusiness/Services/BLMeService.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Publish/BLCardKeyboardShift.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"

#include <QPointer>

class BLDoneSummaryViewController : public BLViewController {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "您已成功开通语音直播功能！";
    static constexpr const char* kPlaceholder = "请输入您的个人简介，30字以内";
    static constexpr const char* kHint = "如：xx领域专家，xx达人等";
    static constexpr const char* kFinishTitle = "完成";
    static constexpr const char* kEmptyToast = "请输入简介";

    BLDoneSummaryViewController();
    ~BLDoneSummaryViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void saveUserInfo();
    // Observes the keyboard's will-show and will-hide, on the 480 and 568
    // point high screens only (the card moves clear of it); run on every
    // appearance, undone on every disappearance.
    void initKeyBoardNotification();

    platform::TextView* summaryTextView() const { return m_summaryTextView; }
    platform::View* backgroundTopView() const { return m_backgroundTopView; }
    platform::Button* finishButton() const { return m_finishButton; }
    platform::Button* closePageButton() const { return m_closePageButton; }
    BLCardKeyboardShift& keyboardShift() { return m_keyboardShift; }

private:
    void setupViews();
    void setupCardContents(QWidget* group, QWidget* picture);
    void setupFinishButton();

    QPointer<platform::TextView> m_summaryTextView;
    QPointer<platform::View> m_backgroundTopView;
    QPointer<platform::Button> m_finishButton;
    QPointer<platform::Button> m_closePageButton;
    BLCardKeyboardShift m_keyboardShift;
    bool m_isSaving = false;
    BLMeService* m_meService = new BLMeService(this);
    bool m_didAppear = false;
};
