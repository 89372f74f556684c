#pragma once
// The hidden diagnostic page: the build's version, environment and API
// address, then the text of the oldest kept log file, read off the main
// thread. Presented modally; its close button dismisses it.
#include "BLUI/Common/BLViewController.h"

#include <QPointer>

namespace platform {
class Button;
class Label;
class TextView;
} // namespace platform

class BLLogViewController : public BLViewController {
    Q_OBJECT
public:
    static constexpr const char* kLoadingText = "正在加载日志";

    BLLogViewController();
    ~BLLogViewController() override;

    void viewDidLoad() override;
    platform::Button* closeButton();

    // The header lines and the log text, as the page shows them.
    static QString buildLogText();

    platform::Label* versionLabel() const;
    platform::TextView* textView() const;

private:
    QPointer<platform::Label> m_label;
    QPointer<platform::TextView> m_textView;
};
