/*
 * Keeps the registered delegate in a single file-local pointer, which shared() reads and
 * setShared() replaces.
 */
#include "BLUI/Shell/BLApplicationDelegate.h"

namespace {
BLApplicationDelegate* sharedDelegate = nullptr;
}

BLApplicationDelegate* BLApplicationDelegate::shared()
{
    return sharedDelegate;
}

void BLApplicationDelegate::setShared(BLApplicationDelegate* delegate)
{
    sharedDelegate = delegate;
}
