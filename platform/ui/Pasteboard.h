#pragma once
// The general pasteboard, over the application's clipboard: the one text
// that copy and paste share between fields and pages.
//
//     platform::Pasteboard::generalPasteboard().setString(code);
//
// Main thread only.
#include <QString>

namespace platform {

class Pasteboard {
public:
    static Pasteboard& generalPasteboard();

    // The text on the pasteboard; empty when it holds none.
    QString string() const;
    void setString(const QString& text);

private:
    Pasteboard() = default;
};

} // namespace platform
