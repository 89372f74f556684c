#pragma once
// The picture board's grid layout: a plain flow layout (the board sets the
// item size and spacing itself) with two settings that nothing reads.
#include "platform/ui/CollectionView.h"

struct BLGridViewFlowLayout : platform::CollectionViewFlowLayout {
    bool panGestureRecognizerEnable = false;
    long itemCount = 0;
};
