#pragma once
// The stand-in bridges' own question to the person at the keyboard, in
// place of the outside app that would take over the phone: send or cancel.
// A bridge asks only when no answer was scripted for the request and a
// prompt is set (the client's window sets one when it runs on a display);
// otherwise it answers "send". Main thread only.
#include <QString>

#include <functional>

namespace sdk::social {

class BridgePrompt {
public:
    using Answer = std::function<void(bool send)>;
    using Ask = std::function<void(const QString& service, const QString& summary, Answer answer)>;

    static void setShared(Ask ask);
    static bool isSet();
    // Answers exactly once: through the prompt, or at once with "send".
    static void ask(const QString& service, const QString& summary, Answer answer);
};

} // namespace sdk::social
