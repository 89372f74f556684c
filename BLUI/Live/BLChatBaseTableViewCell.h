#pragma once
// The base cell of a chat conversation: the sender's avatar, nickname and
// message bubble in the content view, and on the cell itself a date badge
// and an edit mark (hidden). Message cells derive from it, lay these views
// out and override the hooks; the base cell lays out nothing and its hooks
// do nothing:
//
//     auto* cell = new BLChatBaseTableViewCell(platform::TableViewCell::Style::Default,
//                                              QStringLiteral("chat"), message, owner);
//
// The cell keeps its message record but reads nothing of it. The listener
// handed to it is not kept (the derived cells that need one keep it). The
// sending indicator, the resend button and the three gesture recognisers are
// not created here: derived cells create and set them.
//
// isSelected() is the cell's mark while editing a conversation (set with
// setIsSelected), not the table's selection. Main thread only.
#include "BLUI/Live/BLChatMessage.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

#include <QPointer>

class BLChatBaseTableViewCell : public platform::TableViewCell {
    Q_OBJECT
public:
    static constexpr double kAvatarCornerRadius = 8;
    static constexpr double kEditMarkWidth = 35;
    static constexpr double kDateHeight = 20;
    static constexpr const char* kDateBadgeImage = "IM提示底.png";

    BLChatBaseTableViewCell(Style style, const QString& reuseIdentifier, const BLChatMessage& dataSource,
                            QObject* cellDelegate, QWidget* parent = nullptr);

    // The height of a cell for the message; derived cells answer theirs.
    static double heightForCell(const BLChatMessage* chat);

    virtual void resetChat(const BLChatMessage& chat);
    // Gesture hooks; each answers whether the gesture was taken. (The
    // long-press hook shares its name with the recogniser's getter.)
    virtual bool clickOnSelfView(platform::GestureRecognizer* gesture);
    virtual bool doubleTouchAtView(platform::GestureRecognizer* gesture);
    virtual bool longGesture(platform::GestureRecognizer* gesture);

    const BLChatMessage& chat() const { return m_chat; }
    void setChat(const BLChatMessage& chat) { m_chat = chat; }
    int chatCellType() const { return m_chatCellType; }
    void setChatCellType(int type) { m_chatCellType = type; }

    platform::ImageView* headImage() const { return m_headImage; }
    void setHeadImage(platform::ImageView* view) { m_headImage = view; }
    platform::Label* nickNameLable() const { return m_nickNameLable; }
    void setNickNameLable(platform::Label* label) { m_nickNameLable = label; }
    platform::ImageView* backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(platform::ImageView* view) { m_backgroundImage = view; }
    platform::ActivityIndicatorView* activityView() const { return m_activityView; }
    void setActivityView(platform::ActivityIndicatorView* view) { m_activityView = view; }
    platform::Button* failedButton() const { return m_failedButton; }
    void setFailedButton(platform::Button* button) { m_failedButton = button; }
    platform::ImageView* dateImageView() const { return m_dateImageView; }
    void setDateImageView(platform::ImageView* view) { m_dateImageView = view; }
    platform::Label* dateLabel() const { return m_dateLabel; }
    void setDateLabel(platform::Label* label) { m_dateLabel = label; }
    platform::ImageView* editImageView() const { return m_editImageView; }
    void setEditImageView(platform::ImageView* view) { m_editImageView = view; }

    bool canEdit() const { return m_canEdit; }
    void setCanEdit(bool canEdit) { m_canEdit = canEdit; }
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected) { m_isSelected = selected; }
    bool isEditing() const { return m_isEditing; }
    void setIsEditing(bool editing) { m_isEditing = editing; }
    const platform::IndexPath& indexPath() const { return m_indexPath; }
    void setIndexPath(const platform::IndexPath& path) { m_indexPath = path; }

    platform::TapGestureRecognizer* tapGesture() const { return m_tapGesture; }
    void setTapGesture(platform::TapGestureRecognizer* gesture) { m_tapGesture = gesture; }
    platform::LongPressGestureRecognizer* longGesture() const { return m_longGesture; }
    void setLongGesture(platform::LongPressGestureRecognizer* gesture) { m_longGesture = gesture; }
    platform::TapGestureRecognizer* doubleTapGesture() const { return m_doubleTapGesture; }
    void setDoubleTapGesture(platform::TapGestureRecognizer* gesture) { m_doubleTapGesture = gesture; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildContentViews();
    void buildDateViews();
    void buildEditMark();

    BLChatMessage m_chat;
    int m_chatCellType = 0;
    QPointer<platform::ImageView> m_headImage;
    QPointer<platform::Label> m_nickNameLable;
    QPointer<platform::ImageView> m_backgroundImage;
    QPointer<platform::ActivityIndicatorView> m_activityView;
    QPointer<platform::Button> m_failedButton;
    QPointer<platform::ImageView> m_dateImageView;
    QPointer<platform::Label> m_dateLabel;
    QPointer<platform::ImageView> m_editImageView;
    bool m_canEdit = false;
    bool m_isSelected = false;
    bool m_isEditing = false;
    platform::IndexPath m_indexPath;
    QPointer<platform::TapGestureRecognizer> m_tapGesture;
    QPointer<platform::LongPressGestureRecognizer> m_longGesture;
    QPointer<platform::TapGestureRecognizer> m_doubleTapGesture;
};
