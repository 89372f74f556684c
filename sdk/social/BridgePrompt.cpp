/*
 * Keeps one process-wide prompt function and routes each question through it, answering "send"
 * when none is set.
 */
#include "sdk/social/BridgePrompt.h"

namespace sdk::social {

namespace {

BridgePrompt::Ask& sharedAsk()
{
    static BridgePrompt::Ask ask;
    return ask;
}

} // namespace

void BridgePrompt::setShared(Ask ask)
{
    sharedAsk() = std::move(ask);
}

bool BridgePrompt::isSet()
{
    return bool(sharedAsk());
}

void BridgePrompt::ask(const QString& service, const QString& summary, Answer answer)
{
    // Without an answer there is no one to tell, so no prompt is shown.
    if (!answer)
        return;
    // The prompt is copied first, so one that calls setShared while running is not destroyed under
    // itself.
    const Ask ask = sharedAsk();
    if (!ask) {
        answer(true);
        return;
    }
    ask(service, summary, std::move(answer));
}

} // namespace sdk::social
