/*
 * Sets the same three named frames for idle, pulling and refreshing, hides the last-updated label,
 * and plays the frames only while refreshing.
 */
#include "BLUI/Common/BLLiveTableHeaderView.h"

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

BLLiveTableHeaderView* BLLiveTableHeaderView::headerWithRefreshingBlock(RefreshingBlock block)
{
    return create<BLLiveTableHeaderView>(std::move(block));
}

void BLLiveTableHeaderView::prepare()
{
    platform::RefreshGifHeader::prepare();
    QList<platform::Image> frames;
    for (int i = 1; i <= 3; ++i)
        frames << platform::Image::named(QString::fromLatin1(kFrameNameFormat).arg(i));
    setImages(frames, State::Idle);
    setImages(frames, State::Pulling);
    setImages(frames, State::Refreshing);
    lastUpdatedTimeLabel()->hide();
}

void BLLiveTableHeaderView::setState(State state)
{
    // Returning on an unchanged state makes the base update and the start or stop run once per
    // change.
    if (state == this->state())
        return;
    platform::RefreshGifHeader::setState(state);
    // Idle and pulling show a still frame; any other state leaves the animation as it is.
    if (state == State::Idle || state == State::Pulling)
        gifView()->stopAnimating();
    else if (state == State::Refreshing)
        gifView()->startAnimating();
}
