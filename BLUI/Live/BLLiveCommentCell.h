#pragma once
// A row of the room's comment list: "name：text" in white, wrapped, with
// the leading "name：" in a highlight colour and tappable (the delegate
// gets the sender's id), after one of five fixed avatar icons picked by the
// sender's id.
//
//     cell->setWidth(listWidth);       // before setMessage
//     cell->setMessage(line);
//     const double rowHeight = BLLiveCommentCell::heightForCellWithMessage(line, listWidth);
//
// The row height and the label are laid out by the same text layout, so a
// row is always exactly the wrapped text plus 8 points. Main thread only.
#include "BLUI/Live/BLLiveCommentCellDelegate.h"
#include "platform/WeakDelegate.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LinkLabel.h"
#include "platform/ui/TableView.h"
#include "realtime/BLMessage.h"

#include <QPointer>

class BLLiveCommentCell : public platform::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* kReuseIdentifier = "commentcell";
    static constexpr double kFontSize = 16;
    static constexpr double kTextLeft = 25;
    static constexpr double kSpaceBelow = 8;
    static constexpr double kOtherRowHeight = 40;
    static constexpr double kIconWidth = 15;
    static constexpr double kIconHeight = 19;

    explicit BLLiveCommentCell(Style style = Style::Default,
                               const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier),
                               QWidget* parent = nullptr);

    void setMessage(const BLMessage& message);
    const BLMessage& message() const { return m_message; }
    void setCommentLabelWithMessage(const BLMessage& message);
    static double heightForCellWithMessage(const BLMessage& message, double tableViewWidth);
    // How far apart a comment's wrapped lines lie, from the row's top.
    static double lineHeight();

    double width() const { return m_width; }
    void setWidth(double width) { m_width = width; }
    void setDelegate(BLLiveCommentCellDelegate* delegate) { m_delegate = delegate; }
    platform::ImageView* headImage() const { return m_headImage; }
    platform::LinkLabel* commentLabel() const { return m_commentLabel; }

    // "name：text", and the icon a sender id gets ("icon_bro_connect_head1"
    // to 5).
    static QString lineText(const BLMessage& message);
    static QString iconName(const QString& senderID);

private:
    void nameTapped();

    BLMessage m_message;
    double m_width = 0;
    platform::WeakDelegate<BLLiveCommentCellDelegate> m_delegate;
    QPointer<platform::ImageView> m_headImage;
    QPointer<platform::LinkLabel> m_commentLabel;
};
