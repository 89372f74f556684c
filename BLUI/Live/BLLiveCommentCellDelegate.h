#pragma once
// What a comment cell tells the room screen: the sender's name was tapped.
// A delegate that does not answer says so and is skipped.
#include <QtGlobal>

class BLLiveCommentCell;

class BLLiveCommentCellDelegate {
public:
    virtual ~BLLiveCommentCellDelegate() = default;
    virtual void commentCell(BLLiveCommentCell* cell, qint64 didSelectUser) {}
    virtual bool answersCommentCell() const { return true; }
};
