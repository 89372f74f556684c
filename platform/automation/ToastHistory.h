#pragma once
// The texts of the toasts and progress captions the run has shown, oldest
// first, for {"cmd": "toasts"} and the "toast" wait. Recording starts with
// start(), which the channel calls when it opens at launch; the oldest
// texts give way past kLimit. Main thread only.
#include <QStringList>

namespace platform {

class ToastHistory {
public:
    static constexpr int kLimit = 1000;

    static void start();
    static QStringList texts();
    // Whether a text containing the part has been shown.
    static bool hasShownContaining(const QString& part);
};

} // namespace platform
