#pragma once
// A sheet that slides up from the bottom of the screen over a dimmed
// background: an optional title, a column of 44-point buttons (one of them
// may have a red title) and a cancel button, on a frosted panel. A tap on a
// button reports its index at once while the sheet slides out; cancel
// reports the number of buttons once the sheet has slid out; a tap on the
// dimmed background closes it without a report.
//
// Create it with new and show it; the view it is shown in holds it until
// it leaves. Settings take effect at the next show.
#include "platform/WeakDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ChoicePrompt.h"
#include "platform/ui/View.h"

#include <QFont>
#include <QPointer>
#include <QStringList>

#include <functional>

class BLActionSheet;

class BLActionSheetDelegate {
public:
    virtual ~BLActionSheetDelegate() = default;
    virtual void actionSheet(BLActionSheet* actionSheet, int didClickedButtonAtIndex) {}
};

class BLActionSheet : public platform::View, public platform::ChoicePrompt {
    Q_OBJECT
public:
    using ClickedBlock = std::function<void(int buttonIndex)>;

    static constexpr double kButtonHeight = 44;
    static constexpr double kTitleHeight = 30;
    // A title wider than one line takes two, and its header this much more.
    static constexpr double kLongTitleRise = 15;
    static constexpr int kTitleFontSize = 13;

    BLActionSheet(const QString& title, const QStringList& buttonTitles, int redButtonIndex, ClickedBlock clicked);
    BLActionSheet(const QString& title, const QStringList& buttonTitles, int redButtonIndex,
                  BLActionSheetDelegate* delegate);
    ~BLActionSheet() override;

    static BLActionSheet* sheetWithTitle(const QString& title, const QStringList& buttonTitles, int redButtonIndex,
                                         ClickedBlock clicked);
    static BLActionSheet* sheetWithTitle(const QString& title, const QStringList& buttonTitles, int redButtonIndex,
                                         BLActionSheetDelegate* delegate);

    // Builds the sheet, puts it into the view and slides it in.
    void showInView(QWidget* view);
    // The same over the whole key window.
    void show();
    void addButtonTitle(const QString& title);
    // Slides out without reporting anything.
    void dismiss();
    void didClickBtn(platform::Button* button);
    void didClickCancelBtn();

    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    QStringList buttonTitles() const { return m_buttonTitles; }
    int redButtonIndex() const { return m_redButtonIndex; }
    void setRedButtonIndex(int index) { m_redButtonIndex = index; }
    ClickedBlock clickedBlock() const { return m_clickedBlock; }
    void setClickedBlock(ClickedBlock block) { m_clickedBlock = std::move(block); }
    BLActionSheetDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(BLActionSheetDelegate* delegate) { m_delegate.reset(delegate); }
    // Defaults when unset: "取消", the app font of 16, BLColors::kText, 0.3 s,
    // 0.3 (a duration or opacity of 0 counts as unset).
    QString cancelText() const;
    void setCancelText(const QString& text) { m_cancelText = text; }
    QFont textFont() const;
    void setTextFont(const QFont& font)
    {
        m_textFont = font;
        m_hasTextFont = true;
    }
    QColor textColor() const;
    void setTextColor(const QColor& color) { m_textColor = color; }
    double animationDuration() const;
    void setAnimationDuration(double seconds) { m_animationDuration = seconds; }
    double backgroundOpacity() const;
    void setBackgroundOpacity(double opacity) { m_backgroundOpacity = opacity; }

    int cancelButtonIndex() const { return int(m_buttonTitles.size()); }
    platform::View* darkView() const { return m_darkView; }
    platform::View* bottomView() const { return m_bottomView; }
    QWidget* backWindow() const { return m_backWindow; }
    // The buttons built at the last show, the cancel button last.
    QList<platform::Button*> buttons() const;

    // Read from outside as a prompt: its buttons, then cancel.
    QString promptTitle() const override { return m_title; }
    QString promptMessage() const override { return QString(); }
    QStringList promptButtonTitles() const override { return m_buttonTitles + QStringList{cancelText()}; }
    QWidget* promptButton(int index) const override;
    bool isPromptShown() const override { return isVisible() && !m_leaving; }

private:
    void build();
    void buildDarkView(const QSizeF& screen);
    // The header's height; 0 without a title.
    double buildTitleHeader(double width);
    void buildButtons(double width, double top);
    void animateIn(QWidget* target);
    void animateOut(std::function<void()> beforeLeaving);
    void leave();
    QWidget* ensureBackWindow();

    QString m_title;
    QStringList m_buttonTitles;
    int m_redButtonIndex = -1;
    ClickedBlock m_clickedBlock;
    platform::WeakDelegate<BLActionSheetDelegate> m_delegate;
    QString m_cancelText;
    QFont m_textFont;
    bool m_hasTextFont = false;
    QColor m_textColor;
    double m_animationDuration = 0;
    double m_backgroundOpacity = 0;

    QPointer<platform::View> m_darkView;
    QPointer<platform::View> m_bottomView;
    // Held as a plain widget: the sheet may go while its back window is
    // being destroyed.
    QPointer<QWidget> m_backWindow;
    QList<QPointer<platform::Button>> m_buttons;
    bool m_leaving = false;
};
