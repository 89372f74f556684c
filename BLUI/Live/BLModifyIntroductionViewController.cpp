#include "BLUI/Live/BLModifyIntroductionViewController.h"

#include "BLBusiness/Services/BLLiveService.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLCore/NSString+BL.h"
#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Common/UIControl+EnlargeEdge.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"

#include <QTextCursor>

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    const char* title = "修改直播简介";
    const char* cancelTitle = "取消";
    const char* saveTitle = "保存";
    const char* failure = "修改直播间简介失败";
    QSizeF barButtonSize{36, 19};
    double barButtonMargin = 15;
    float barButtonEnlarge = 20;
    int fontSize = 16;
} kModifyIntroductionStyle;

} // namespace

BLModifyIntroductionViewController::BLModifyIntroductionViewController() = default;

BLModifyIntroductionViewController::~BLModifyIntroductionViewController() = default;

void BLModifyIntroductionViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("modifyIntroductionView"));
    platform::setBackgroundColor(view(), Qt::white);
    setStatusBarStyle(StatusBarStyle::Default);
    setupTextView();
    setupNavigation();
    m_service = new BLLiveService(this);
    m_textView->setText(m_room.introduce());
}

void BLModifyIntroductionViewController::setupNavigation()
{
    setLeftBackButtonHidden(true);
    addNavigation();
    setupNavigationWithColor(Qt::white);
    setTitle(BLLocalizedString(QString::fromUtf8(kModifyIntroductionStyle.title)));
    setupTitleColor(BLColors::kNavigationText);

    auto* cancel = barButton(BLLocalizedString(QString::fromUtf8(kModifyIntroductionStyle.cancelTitle)),
                             BLColors::kNavigationText, QStringLiteral("cancelButton"));
    addNavigationLeftView(cancel, kModifyIntroductionStyle.barButtonSize, kModifyIntroductionStyle.barButtonMargin);
    BLControl::addActionHandler(cancel, [this](platform::Control*) { leftButtonDidClick(); });

    auto* save = barButton(BLLocalizedString(QString::fromUtf8(kModifyIntroductionStyle.saveTitle)), BLColors::kTheme,
                           QStringLiteral("saveButton"));
    addNavigationRightView(save, kModifyIntroductionStyle.barButtonSize, kModifyIntroductionStyle.barButtonMargin);
    BLControl::addActionHandler(save, [this](platform::Control*) { rightButtonDidClick(); });
    m_saveButton = save;
}

platform::Button* BLModifyIntroductionViewController::barButton(const QString& title, const QColor& color,
                                                              const QString& name)
{
    auto* button = new platform::Button;
    button->setObjectName(name);
    button->setTitle(title);
    button->setTitleFont(BLFont::fontOfSize(kModifyIntroductionStyle.fontSize));
    button->setTitleColor(color);
    BLControl::setEnlargeEdge(button, kModifyIntroductionStyle.barButtonEnlarge);
    return button;
}

void BLModifyIntroductionViewController::setupTextView()
{
    auto* text = new platform::TextView;
    text->setObjectName(QStringLiteral("textView"));
    text->setEditable(true);
    text->setFont(BLFont::fontOfSize(kModifyIntroductionStyle.fontSize));
    text->setTextColor(BLColors::kText);
    text->setTintColor(BLColors::kTheme);
    text->setBackgroundColor(Qt::white);
    text->setDelegate(this);
    platform::addSubview(view(), text);
    platform::Constraints::make(text).top(kTextTop).left(kTextSide).right(-kTextSide).bottom(0);
    m_textView = text;
}

void BLModifyIntroductionViewController::viewWillAppear(bool animated)
{
    BLViewController::viewWillAppear(animated);
    auto& center = platform::NotificationCenter::defaultCenter();
    QPointer<BLModifyIntroductionViewController> self(this);
    m_didShow = platform::ObserverToken(center.addObserver(
        QString::fromLatin1(platform::Keyboard::kDidShowNotification), [self](const platform::Notification& note) {
            if (self)
                self->keyboardDidShow(note);
        }));
    m_willHide = platform::ObserverToken(center.addObserver(
        QString::fromLatin1(platform::Keyboard::kWillHideNotification), [self](const platform::Notification&) {
            if (self)
                self->keyboardWillHide();
        }));
}

void BLModifyIntroductionViewController::viewDidAppear(bool animated)
{
    BLViewController::viewDidAppear(animated);
    if (m_textView)
        m_textView->becomeFirstResponder();
}

void BLModifyIntroductionViewController::viewWillDisappear(bool animated)
{
    BLViewController::viewWillDisappear(animated);
    m_didShow.reset();
    m_willHide.reset();
}

void BLModifyIntroductionViewController::touchesBegan(QMouseEvent* event)
{
    BLViewController::touchesBegan(event);
    if (m_textView)
        m_textView->resignFirstResponder();
}

void BLModifyIntroductionViewController::textViewDidChange(platform::TextView*)
{
    setSaving(m_saving);
}

void BLModifyIntroductionViewController::keyboardDidShow(const platform::Notification& notification)
{
    moveTextBottom(-platform::Keyboard::frameEnd(notification).height());
}

void BLModifyIntroductionViewController::keyboardWillHide()
{
    moveTextBottom(0);
}

// The text's bottom follows the keyboard, and the end of the text stays in
// sight once the move is over.
void BLModifyIntroductionViewController::moveTextBottom(double bottom)
{
    if (!m_textView)
        return;
    platform::Constraints::make(m_textView).bottom(bottom);
    QPointer<platform::TextView> text = m_textView;
    platform::animate(kKeyboardAnimation, [this] { platform::layoutIfNeeded(view()); }, [text](bool) {
        if (!text)
            return;
        const int end = int(text->text().size());
        text->scrollRangeToVisible({end, 0});
    });
}

void BLModifyIntroductionViewController::leftButtonDidClick()
{
    leave();
}

// The page pops itself once, and only from the top of its stack: a tap or
// an answer that comes while it slides out would otherwise pop the room
// under it, and the room's leaving ends a host's live.
void BLModifyIntroductionViewController::leave()
{
    if (m_leaving)
        return;
    m_leaving = true;
    auto* navigation = navigationController();
    if (navigation && navigation->topViewController() == this)
        navigation->popViewController(true);
}

// One save at a time, none once the page is leaving; "保存" stays disabled
// while the save is on its way. The save cannot be taken back once sent,
// so its answer is kept past the page: a saved room reaches the room's
// callback also after "取消" or once the page went. Only what touches the
// page waits for the page.
void BLModifyIntroductionViewController::rightButtonDidClick()
{
    if (!m_textView || !m_service || m_saving || m_leaving)
        return;
    const QString introduce = BLString::trimStringReturnEmptyStringIfNil(m_textView->text());
    if (introduce.isEmpty())
        return;
    setSaving(true);
    QPointer<BLModifyIntroductionViewController> page(this);
    keepAlive(m_service.data())
        ->updateLive(m_room.roomID(), QImage(), introduce, [page, block = m_block](const BLAnswer<BLRoom>& answer) {
            const bool saved = answer.succeeded() && answer.value;
            if (page)
                page->saveAnswered(saved);
            // The room that takes the saved introduction may close the page.
            if (saved && block)
                block(*answer.value);
            if (saved && page)
                page->leave();
        });
}

void BLModifyIntroductionViewController::saveAnswered(bool saved)
{
    setSaving(false);
    if (!saved && !m_leaving)
        BLToast::showToast(BLLocalizedString(QString::fromUtf8(kModifyIntroductionStyle.failure)), view());
}

void BLModifyIntroductionViewController::setSaving(bool saving)
{
    m_saving = saving;
    if (m_saveButton && m_textView)
        m_saveButton->setEnabled(!saving && !BLString::trimStringReturnEmptyStringIfNil(m_textView->text()).isEmpty());
}
