#include "platform/Hud.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<Hud*> g_shared{nullptr};
}

Hud* Hud::shared()
{
    return g_shared.load();
}

void Hud::setShared(Hud* hud)
{
    g_shared.store(hud);
}

} // namespace platform
