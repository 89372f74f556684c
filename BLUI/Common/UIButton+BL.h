#pragma once
// Per-state button setters and the image-and-title layout. "Given" means a
// non-empty text or name, or a valid colour; what is not given is left as
// it was, except the normal state, which is always set.
#include "platform/ui/Button.h"

#include <QColor>
#include <QString>

namespace BLButton {

void setTitleNormalText(platform::Button* button, const QString& normal, const QString& highlighted,
                        const QString& selected);
void setTitleNormalText(platform::Button* button, const QString& normal);
void setTitleNormalTextHighlightedText(platform::Button* button, const QString& normal, const QString& highlighted);
void setTitleNormalTextSelectedText(platform::Button* button, const QString& normal, const QString& selected);

void setTitleNormalColor(platform::Button* button, const QColor& normal, const QColor& highlighted,
                         const QColor& selected);
void setTitleNormalColor(platform::Button* button, const QColor& normal);
void setTitleNormalColorHighlightedColor(platform::Button* button, const QColor& normal, const QColor& highlighted);
void setTitleNormalColorSelectedColor(platform::Button* button, const QColor& normal, const QColor& selected);

void setImageNormalName(platform::Button* button, const QString& normal, const QString& highlighted,
                        const QString& selected);
void setImageNormalName(platform::Button* button, const QString& normal);
void setImageNormalNameHighlightedName(platform::Button* button, const QString& normal, const QString& highlighted);
void setImageNormalNameSelectedName(platform::Button* button, const QString& normal, const QString& selected);

void setBackgroundImageNormalName(platform::Button* button, const QString& normal, const QString& highlighted,
                                  const QString& selected);
void setBackgroundImageNormalName(platform::Button* button, const QString& normal);
void setBackgroundImageNormalNameHighlightedName(platform::Button* button, const QString& normal,
                                                 const QString& highlighted);
void setBackgroundImageNormalNameSelectedName(platform::Button* button, const QString& normal,
                                              const QString& selected);

// Removes the title and the image of the normal, highlighted and selected
// states; background images stay.
void clearContents(platform::Button* button);

// Style 0 image above the title, 1 image left of it, 2 image below it, 3
// image right of it, each with the gap between them; other styles restore
// the plain layout.
void layoutButtonWithImageStyle(platform::Button* button, int style, double space = 5.0);

} // namespace BLButton
