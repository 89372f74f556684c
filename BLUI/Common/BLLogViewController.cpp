/*
 * Shows a diagnostic page with a grey version line under the navigation bar and a read-only text
 * view filling the rest of the page. viewDidLoad first puts a loading text in the view. It then
 * builds the full text with buildLogText on a pool thread and posts it back to the main thread,
 * where it is set only if the text view still exists. The navigation bar gets a title and a close
 * button that dismisses the page.
 */
#include "BLUI/Common/BLLogViewController.h"
#include "BLUI/Common/BLMetrics.h"

#include "BLCore/BLHttpSettings.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLLogUtil.h"
#include "BLUI/Common/UIControl+BL.h"
#include "platform/Dispatch.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"

#include <QThreadPool>

BLLogViewController::BLLogViewController() = default;
BLLogViewController::~BLLogViewController() = default;

platform::Label* BLLogViewController::versionLabel() const
{
    return m_label;
}

platform::TextView* BLLogViewController::textView() const
{
    return m_textView;
}

QString BLLogViewController::buildLogText()
{
    // The environment and version lines are fixed strings passed through localization, and each
    // ends with its own newline.
    QString text = BLLocalizedString(QStringLiteral("环境：")) + BLLocalizedString(QStringLiteral("正式\n"))
        + BLLocalizedString(QStringLiteral("版本：")) + BLLocalizedString(QStringLiteral("发布版本\n"));
    // The API root takes a line of its own, followed by a blank line that sets the header apart
    // from the log.
    text += QStringLiteral("%1：%2\n\n").arg(BLLocalizedString(QStringLiteral("地址")), BLHttpSettings::apiRoot());
    // With no log message, the text ends after the header.
    if (const std::optional<QString> log = BLLogUtil::logMessage())
        text += *log;
    return text;
}

void BLLogViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    platform::setBackgroundColor(view(), QColor::fromRgbF(0, 0, 1, 1));

    auto* label = new platform::Label;
    label->setObjectName(QStringLiteral("versionLabel"));
    // Reads as "V", then the short version, an underscore and the build version.
    label->setText(QStringLiteral("V%1_%2").arg(BLHttpSettings::bundleShortVersion(), BLHttpSettings::bundleVersion()));
    label->setBackgroundColor(QColor::fromRgbF(0.667, 0.667, 0.667, 1));
    platform::addSubview(view(), label);
    m_label = label;
    // The top sits at the 64-point navigation bar height, so the line starts right under the bar
    // and spans the full width.
    platform::Constraints::make(label).top(BLMetrics::kNavigationBarHeight).left(0).right(0);

    auto* textView = new platform::TextView;
    textView->setObjectName(QStringLiteral("logTextView"));
    textView->setBackgroundColor(QColor::fromRgbF(1, 1, 0, 1));
    textView->setEditable(false);
    // This is the class's own loading text, shown until the background read ends.
    textView->setText(BLLocalizedString(QString::fromUtf8(kLoadingText)));
    platform::addSubview(view(), textView);
    m_textView = textView;
    platform::Constraints::make(textView).top(platform::bottomOf(label), 0).left(0).right(0).bottom(0);

    // The log may be megabytes: read it away from the main thread.
    QPointer<platform::TextView> weakText(textView);
    // The worker holds only a weak pointer. If the page closes and the text view is destroyed
    // first, the built text is dropped.
    QThreadPool::globalInstance()->start([weakText] {
        const QString text = buildLogText();
        // The text view may only be touched on the main thread, so the result is posted back
        // there.
        platform::dispatch::mainAsync([weakText, text] {
            if (weakText)
                weakText->setText(text);
        });
    });

    setLeftBackButtonHidden(true);
    addNavigation();
    setTitle(BLLocalizedString(QStringLiteral("日志")));
    // Each call to closeButton builds a new button; this one is placed on the right at 44 x 44.
    addNavigationRightView(closeButton(), QSizeF(44, 44));
}

platform::Button* BLLogViewController::closeButton()
{
    auto* button = new platform::Button;
    button->setObjectName(QStringLiteral("closeButton"));
    button->setTitle(BLLocalizedString(QStringLiteral("关闭")));
    button->setBackgroundColor(Qt::transparent);
    button->setTitleColor(Qt::black);
    QPointer<BLLogViewController> weak(this);
    // The handler holds the controller weakly, so a tap after it is gone does nothing; otherwise
    // the page is dismissed with animation.
    BLControl::addActionHandler(button, [weak](platform::Control*) {
        if (weak)
            weak->dismissViewController(true);
    });
    return button;
}
