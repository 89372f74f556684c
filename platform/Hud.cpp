/*
 * Keeps the registered HUD service in one atomic pointer that shared() reads and setShared()
 * replaces.
 */
#include "platform/Hud.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<Hud*> g_sharedHud{nullptr};
}

Hud* Hud::shared()
{
    return g_sharedHud.load();
}

void Hud::setShared(Hud* hud)
{
    g_sharedHud.store(hud);
}

} // namespace platform
