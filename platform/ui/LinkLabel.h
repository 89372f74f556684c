#pragma once
// A plain-text label with one tappable range: the agreement line of the
// login page ("... 服务和隐私协议") and the sender's name in a room comment.
// The text is never interpreted as markup. The range is drawn in its own
// colour, with a highlight behind it while a touch that began on it is
// down; a touch that begins and ends on it emits linkTapped(). Touches
// elsewhere pass to the views behind, as a plain label's do.
//
// The text wraps at word boundaries or anywhere when numberOfLines is 0,
// and stays on one line when it is 1; it is centred vertically. It may cast
// a shadow (none by default). Main thread only.
#include "platform/ui/TextEditing.h"
#include "platform/ui/TextShadow.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <memory>

class QTextLayout;

namespace platform {

class LinkLabel : public QWidget {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);
    ~LinkLabel() override;

    QString text() const { return m_text; }
    // Keeps the range only as far as it lies inside the new text.
    void setText(const QString& text);
    // UTF-16 range of the tappable part; an empty range makes none.
    TextRange linkRange() const { return m_linkRange; }
    void setLinkRange(const TextRange& range);
    QString linkText() const { return m_text.mid(m_linkRange.location, m_linkRange.length); }

    // Default: the system font of 17 points, black, left-aligned, one line.
    QFont font() const { return QWidget::font(); }
    void setFont(const QFont& font);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);
    // The range's colour; the text colour when not set.
    QColor linkColor() const { return m_linkColor.isValid() ? m_linkColor : m_textColor; }
    void setLinkColor(const QColor& color);
    // Behind the range while it is pressed; none when not set.
    QColor highlightColor() const { return m_highlightColor; }
    void setHighlightColor(const QColor& color);
    Qt::Alignment textAlignment() const { return m_alignment; }
    void setTextAlignment(Qt::Alignment alignment); // horizontal part only
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines); // 1 or 0 (as many as needed)
    // Under the whole text, the tappable range included.
    const TextShadow& shadow() const { return m_shadow; }
    void setShadow(const TextShadow& shadow);

    // Whether a touch is down on the range now.
    bool isLinkHighlighted() const { return m_pressed; }
    // Where the range is drawn, in the label's coordinates (its first line
    // when it wraps); empty when there is none.
    QRectF linkRect() const;
    // The UTF-16 index of the character at the point, or -1.
    int characterIndexAt(const QPointF& point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }
    bool hasHeightForWidth() const override { return m_numberOfLines != 1; }
    int heightForWidth(int width) const override;
    // The height a wrapping label needs for the text at the width, laid
    // out exactly as it is drawn (lists size their rows with it before
    // any label exists).
    static int heightForText(const QString& text, const QFont& font, double width);
    // The height of each line of the font: a wrapped text's lines lie this
    // far apart from the label's top.
    static double lineHeight(const QFont& font);

signals:
    void linkTapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The text laid out at the width, placed for the label's height.
    std::unique_ptr<QTextLayout> layoutText(double width, double height) const;
    static std::unique_ptr<QTextLayout> makeLayout(const QString& text, const QFont& font, Qt::Alignment alignment,
                                                   bool oneLine, double width, double height);
    bool isOnLink(const QPointF& point) const;
    void setPressed(bool pressed);

    QString m_text;
    TextRange m_linkRange;
    QColor m_textColor = Qt::black;
    QColor m_linkColor;
    QColor m_highlightColor;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    int m_numberOfLines = 1;
    bool m_pressed = false;
    TextShadow m_shadow;
};

} // namespace platform
