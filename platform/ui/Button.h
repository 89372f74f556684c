#pragma once
// The platform's custom button: per-state title, title colour, image and
// background image (normal, highlighted, selected, disabled; a state
// without its own value shows the normal one), a background colour, and
// the image left of the title, the pair centred, each moved by its edge
// insets the way the platform does (by half the difference of opposite
// insets). An image larger than the content area is squeezed into it, or,
// with the aspect-fit content mode, shrunk whole keeping its shape. It keeps
// the names of its images so tests can check them.
//
// A disabled button that was given no look of its own for the disabled
// state (no title, colour, image or background for Disabled) shows the
// platform's disabled look: everything it draws, dimmed. So a control that
// takes no tap never looks as if it would.
#include "platform/ui/Control.h"
#include "platform/ui/Image.h"

#include <QColor>
#include <QFont>

#include <array>
#include <optional>

namespace platform {

class Button : public Control {
    Q_OBJECT
public:
    enum State { Normal = 0, Highlighted = 1, Selected = 2, Disabled = 3 };

    explicit Button(QWidget* parent = nullptr);

    // The state shown now.
    State state() const;

    static constexpr double kDisabledAlpha = 0.4;
    // Whether the button shows the platform's disabled look now, and the
    // opacity it draws with (kDisabledAlpha then, else 1). Subclasses that
    // paint themselves draw with it too.
    bool showsDisabledLook() const;
    double contentAlpha() const;

    // A null text removes the state's title (an empty one is a title).
    void setTitle(const QString& title, State state = Normal);
    std::optional<QString> title(State state) const { return m_titles[state]; }
    QString currentTitle() const;

    // An invalid colour removes the state's colour. Normal default: white.
    void setTitleColor(const QColor& color, State state = Normal);
    std::optional<QColor> titleColor(State state) const { return m_titleColors[state]; }
    QColor currentTitleColor() const;

    // A null image removes the state's image.
    void setImage(const Image& image, State state = Normal);
    std::optional<Image> image(State state) const { return m_images[state]; }
    Image currentImage() const;
    QString imageName(State state) const { return m_images[state] ? m_images[state]->name() : QString(); }

    void setBackgroundImage(const Image& image, State state = Normal);
    std::optional<Image> backgroundImage(State state) const { return m_backgrounds[state]; }
    Image currentBackgroundImage() const;
    QString backgroundImageName(State state) const
    {
        return m_backgrounds[state] ? m_backgrounds[state]->name() : QString();
    }

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);

    // Default: the system font of 15 points.
    QFont titleFont() const { return m_titleFont; }
    void setTitleFont(const QFont& font);

    enum class ContentMode { ScaleToFill, ScaleAspectFit };
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);

    EdgeInsets contentEdgeInsets() const { return m_contentInsets; }
    void setContentEdgeInsets(const EdgeInsets& insets);
    EdgeInsets titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(const EdgeInsets& insets);
    EdgeInsets imageEdgeInsets() const { return m_imageInsets; }
    void setImageEdgeInsets(const EdgeInsets& insets);

    // The natural size of the current title on one line.
    QSizeF titleContentSize() const;
    // Where the current image and title are drawn, in the button's
    // coordinates.
    QRectF imageRect() const;
    QRectF titleRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    template <class T>
    static std::optional<T> pick(const std::array<std::optional<T>, 4>& values, State state);
    void layoutContent(QRectF* imageRect, QRectF* titleRect) const;
    void changed();
    bool hasDisabledLookOfItsOwn() const;

    std::array<std::optional<QString>, 4> m_titles;
    std::array<std::optional<QColor>, 4> m_titleColors;
    std::array<std::optional<Image>, 4> m_images;
    std::array<std::optional<Image>, 4> m_backgrounds;
    QColor m_backgroundColor;
    QFont m_titleFont;
    ContentMode m_contentMode = ContentMode::ScaleToFill;
    EdgeInsets m_contentInsets;
    EdgeInsets m_titleInsets;
    EdgeInsets m_imageInsets;
};

} // namespace platform
