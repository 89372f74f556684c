#pragma once
// A label that always shows its text as plain text: markup in it is shown
// as written, never interpreted. It lays the text out in at most
// numberOfLines lines (0: no limit), wrapping at word boundaries or anywhere
// (Chinese text has no spaces), and cuts the last line with an ellipsis
// when the text does not fit. Like the platform's label it lets touches
// through by default and centres its text vertically. It may cast a shadow
// (none by default).
#include "platform/ui/TextShadow.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace platform {

class Label : public QWidget {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);
    explicit Label(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    // Default: the system font of 17 points, black, left-aligned, one line.
    QFont font() const { return QWidget::font(); }
    void setFont(const QFont& font);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);
    // The colour of the text while the label is highlighted (its table
    // cell is pressed or selected); none: the text colour.
    QColor highlightedTextColor() const { return m_highlightedTextColor; }
    void setHighlightedTextColor(const QColor& color);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    // The colour the text is drawn in now.
    QColor shownTextColor() const;
    Qt::Alignment textAlignment() const { return m_alignment; }
    void setTextAlignment(Qt::Alignment alignment); // horizontal part only
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);
    const TextShadow& shadow() const { return m_shadow; }
    void setShadow(const TextShadow& shadow);
    // The width a multi-line label wraps at when asked for its size before
    // it has a width of its own (0: its current width, else one line).
    double preferredMaxLayoutWidth() const { return m_preferredMaxLayoutWidth; }
    void setPreferredMaxLayoutWidth(double width);

    // The lines shown at the given width (the current one by default); the
    // last one carries the ellipsis when the text was cut.
    QStringList displayedLines(double width = -1) const;
    bool isTruncated(double width = -1) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }
    bool hasHeightForWidth() const override { return m_numberOfLines != 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Layout {
        QStringList lines;
        bool truncated = false;
        // The widest shown line as the wrapping measured it.
        double widest = 0;
    };
    Layout layoutText(double width) const;
    double lineHeight() const;

    QString m_text;
    QColor m_textColor = Qt::black;
    QColor m_highlightedTextColor;
    bool m_highlighted = false;
    QColor m_backgroundColor;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    int m_numberOfLines = 1;
    double m_preferredMaxLayoutWidth = 0;
    TextShadow m_shadow;
};

} // namespace platform
