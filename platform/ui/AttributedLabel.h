#pragma once
// A label that shows an AttributedString: each run in its own font and
// colour, line by line at the text's line breaks (no wrapping), each line
// aligned as the label says and the block centred vertically. Like the
// plain label it lets touches through, so it can sit on a button as its
// title:
//
//     auto* title = new AttributedLabel;
//     title->setTextAlignment(Qt::AlignHCenter);
//     title->setAttributedText(text);
//
// The text is drawn as written: markup in it is never interpreted.
#include "platform/ui/AttributedString.h"

#include <QWidget>

namespace platform {

class AttributedLabel : public QWidget {
    Q_OBJECT
public:
    explicit AttributedLabel(QWidget* parent = nullptr);

    const AttributedString& attributedText() const { return m_text; }
    void setAttributedText(const AttributedString& text);
    // The plain text shown.
    QString text() const { return m_text.string(); }

    Qt::Alignment textAlignment() const { return m_alignment; }
    void setTextAlignment(Qt::Alignment alignment); // horizontal part only

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Line {
        int start = 0;
        int length = 0;
        double width = 0;
        double ascent = 0;
        double descent = 0;
    };
    QList<Line> lines() const;

    AttributedString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

} // namespace platform
