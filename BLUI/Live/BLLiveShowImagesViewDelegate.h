#pragma once
// What the host's picture viewer tells its owner, the room screen.
#include "BLBusiness/Models/BLSelectPictureViewModel.h"

#include <QString>

class BLLiveShowImagesViewDelegate {
public:
    virtual ~BLLiveShowImagesViewDelegate() = default;
    // A picture came on screen: the viewer was filled, or a swipe came to
    // rest on another page.
    virtual void sendImageWithUrl(const QString& url) {}
    // The picture on screen was tapped.
    virtual void clikeImageWithPicModel(const BLSelectPictureViewModel& picture) {}
};
