#pragma once
// A dark rounded box with a white spinner above "加载中...". Created hidden;
// its size follows from its contents; the owner places it.
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <QPointer>

class BLLoadingView : public platform::View {
    Q_OBJECT
public:
    static constexpr const char* kLoadingText = "加载中...";

    explicit BLLoadingView(QWidget* parent = nullptr);

    platform::ActivityIndicatorView* loadingView() const { return m_loadingView; }
    platform::Label* label() const { return m_label; }

    // Visible with the spinner turning.
    void show();
    // Hidden with the spinner stopped.
    void hide();

private:
    QPointer<platform::ActivityIndicatorView> m_loadingView;
    QPointer<platform::Label> m_label;
};
