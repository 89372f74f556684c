#pragma once
// What a key press asks of a text input, worked out before the input
// changes, so that the "should change characters in range" hook can refuse
// it. Ranges are in UTF-16 units, as the platform's are.
#include <QString>

#include <optional>

class QKeyEvent;

namespace platform {

struct TextRange {
    int location = 0;
    int length = 0;
    bool operator==(const TextRange&) const = default;
};

struct TextEdit {
    TextRange range;
    QString replacement;
};

// The edit a key press makes to `text` with the selection [selectionStart,
// selectionStart + selectionLength) and the cursor, or none when the key
// does not edit (movement, copy...). Return is an edit only when
// `multiline`; cut and paste use the clipboard.
std::optional<TextEdit> editForKey(QKeyEvent* event, const QString& text, int selectionStart, int selectionLength,
                                   int cursor, bool multiline);

// The text with the edit applied.
QString applyEdit(const QString& text, const TextEdit& edit);

} // namespace platform
