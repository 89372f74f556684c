#pragma once
// The red header of the wallet pages: a title over the amount, the page's
// logo drawn just before the amount and the pair centred. The amount reads
// " <number>", or " --" when there is none; a missing title reads "--".
// Both labels stay plain text.
#include "platform/ui/View.h"

#include <QPointer>
#include <QString>

#include <optional>

namespace platform {
class ImageView;
class Label;
}

class BLWalletHeaderView : public platform::View {
    Q_OBJECT
public:
    static constexpr double kHeight = 164;
    static constexpr double kTitleTop = 35;
    static constexpr double kTitleHeight = 20;
    static constexpr double kAmountHeight = 67;
    static constexpr double kLogoSide = 36;
    static constexpr double kLogoGap = 4;
    static constexpr const char* kNoTitle = "--";
    static constexpr const char* kNoAmount = " --";

    // The screen's width, 164 high.
    BLWalletHeaderView();
    explicit BLWalletHeaderView(const QRectF& frame);

    void setHeaderTitle(const QString& title, std::optional<qint64> amount, const QString& logoImage);

    platform::Label* themeTitleLabel();
    platform::Label* themeAmountLabel();
    platform::ImageView* logoImageView() const { return m_logo; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutLabels();

    QPointer<platform::Label> m_title;
    QPointer<platform::Label> m_amount;
    QPointer<platform::ImageView> m_logo;
};
