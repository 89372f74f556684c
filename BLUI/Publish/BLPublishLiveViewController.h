#pragma once
// The page on which a host sets up a live and creates its room: a cover, a
// title, a start time ("现在" or a later slot from the start-time picker)
// and an introduction. Lives are published free: the price row stays
// hidden. It always sits in a presented navigation stack (the tab bar's
// centre button, or pushed by the invite page or the new host's page); a
// successful create pushes the host's live room screen over it, which on
// closing dismisses that whole stack.
//
// Publishing checks the lengths (title 30, introduction 1000 UTF-16
// units), then sends the room with the cover. Only one create runs at a
// time, so two quick taps create one room. The service is the page's child,
// but the create is kept to its answer (keepAlive at the call), so the
// answer always arrives, also after the page went, and always hides the
// progress; a page that has gone meanwhile opens nothing. Main thread only.
#include "BLBusiness/API/BLAnswer.h"
#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Services/BLLiveService.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Publish/BLLiveActionLabel.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

#include <QImage>
#include <QPointer>

#include <optional>

class BLAPIResult;

class BLPublishLiveViewController : public BLViewController, public platform::TextViewDelegate {
    Q_OBJECT
public:
    static constexpr int kMaxTitleLength = 30;
    static constexpr int kMaxIntroduceLength = 1000;
    static constexpr const char* kNowText = "现在";
    static constexpr const char* kFreeText = "免费";
    static constexpr const char* kTitleTooLong = "标题不能超过30个字";
    static constexpr const char* kIntroduceTooLong = "简介不能超过1000个字";
    static constexpr const char* kCreatingProgress = "正在创建直播间";
    static constexpr const char* kParseError = "数据解析错误";
    static constexpr const char* kDefaultIntroduce
        = "欢迎收听 %@ 的语音直播，本场直播主要内容是： %@ ~~~~一定要听完！内容非常精彩！";

    BLPublishLiveViewController();
    ~BLPublishLiveViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void setupSubViews();
    void clickPublishButton();
    void showLiveViewController();

    void textViewDidBeginEditing(platform::TextView* textView) override;
    // A picked cover (the image picker's answer).
    void didPickCover(const QImage& image);

    platform::Button* coverButton() const { return m_coverButton; }
    platform::TextView* nameTextView() const { return m_nameTextView; }
    platform::TextView* introduceTextView() const { return m_introduceTextView; }
    BLLiveActionLabel* timeView() const { return m_timeView; }
    BLLiveActionLabel* priceView() const { return m_priceView; }
    platform::Button* publishButton() const { return m_publishButton; }
    const QImage& coverImage() const { return m_coverImage; }
    double startTimeInter() const { return m_startTimeInter; }
    const std::optional<BLRoom>& room() const { return m_room; }
    bool isPublishing() const { return m_isPublishing; }

    // The room a publish sends, from the fields as they are.
    BLRoom roomToCreate() const;

private:
    void setupCover();
    platform::TextView* addTextView(const char* name, const char* placeholder);
    void setupRows();
    void setupPublishButton();
    void endEditing();
    void pickCover();
    void showDatePicker();
    void showPricePicker();
    void didCreateRoom(const BLAnswer<QJsonValue>& answer);

    QPointer<platform::Button> m_coverButton;
    QPointer<platform::Label> m_coverLabel;
    QPointer<platform::TextView> m_nameTextView;
    QPointer<platform::TextView> m_introduceTextView;
    QPointer<BLLiveActionLabel> m_priceView;
    QPointer<BLLiveActionLabel> m_timeView;
    QPointer<platform::Button> m_publishButton;
    QImage m_coverImage;
    double m_startTimeInter = 0;
    std::optional<BLRoom> m_room;
    bool m_isPublishing = false;
    BLLiveService* m_liveService = new BLLiveService(this);
};
