#pragma once
// The overlay in which a host would set a live's price: free, one of three
// presets, or a sum of their own below 1000 yuan with at most one decimal
// (ASCII digits only). It dims what it covers and shows a white panel at
// the bottom that rides on the keyboard while it shows. OK hands back
// "免费" or the number text without the currency sign, as typed ("05"
// stays "05"), and removes the picker; a bad entry toasts and stays. The
// close button removes it without an answer; the dimmed area ignores
// touches. No screen shows it at present: every live is free.
//
//     auto* picker = new BLPricePicker(currentPrice, [this](const QString& price) { ... });
//     platform::addSubview(view(), picker);
//     platform::Constraints::make(picker).edges();
//
// Main thread only.
#include "platform/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

#include <QList>
#include <QPointer>

#include <functional>

class BLPricePicker : public platform::View, public platform::TextFieldDelegate {
    Q_OBJECT
public:
    using ResultBlock = std::function<void(const QString& price)>;

    static constexpr double kPanelHeight = 248;
    static constexpr double kMaxPrice = 1000;
    static constexpr const char* kFree = "免费";
    static constexpr const char* kCurrency = "￥";
    static constexpr const char* kTitle = "直播定价（元）";
    static constexpr const char* kCustomPlaceholder = "自定义";
    static constexpr const char* kOkTitle = "确定";
    static constexpr const char* kFormatToast = "格式不正确，最多允许小数点后1位";
    static constexpr const char* kTooHighToast = "输入的价格必须小于1000元";

    BLPricePicker(const QString& price, ResultBlock block);
    ~BLPricePicker() override;

    void setPriceLabelText(const QString& text);
    void resetPriceButtonStatus();
    void textFieldEditingChanged();
    bool textFieldShouldBeginEditing(platform::TextField* textField) override;
    void clickOkButton();
    void moveContentViewWithKeyBordHeight(double keyboardHeight, double duration);
    void removeFromSuperview();

    // The text OK would hand back, or what is wrong with it.
    enum class PriceCheck { Valid, BadFormat, TooHigh };
    static PriceCheck checkPrice(const QString& price);

    platform::View* contentView() const { return m_contentView; }
    platform::Label* priceLabel() const { return m_priceLabel; }
    platform::TextField* priceTextField() const { return m_priceTextField; }
    const QList<platform::Button*>& priceButtonArray() const { return m_priceButtonArray; }
    platform::Button* okButton() const { return m_okButton; }

private:
    void setupSubviewsWithPrice(const QString& price);
    void setupHeader(QWidget* panel);
    void setupPresets(QWidget* panel, QWidget* header);
    void setupField(QWidget* panel);
    void setupOkButton(QWidget* panel);
    void fillWithPrice(const QString& price);
    void clickPriceButton(platform::Button* button);
    void setButton(platform::Button* button, bool selected);

    ResultBlock m_block;
    QPointer<platform::View> m_contentView;
    QPointer<platform::Label> m_priceLabel;
    QPointer<platform::TextField> m_priceTextField;
    QList<platform::Button*> m_priceButtonArray;
    QPointer<platform::Button> m_okButton;
    platform::ObserverToken m_willShow;
    platform::ObserverToken m_willHide;
};
