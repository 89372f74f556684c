#include "BLUI/Shell/BLScreenMakers.h"

// One shared table, created on the first call and kept for the program's life.
BLScreenMakers& BLScreenMakers::shared()
{
    static BLScreenMakers makers;
    return makers;
}
