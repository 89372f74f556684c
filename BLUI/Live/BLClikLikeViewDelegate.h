#pragma once
// What the like view tells its owner. A delegate that does not answer taps
// says so and is skipped.
class BLClikLikeViewDelegate {
public:
    virtual ~BLClikLikeViewDelegate() = default;
    virtual void likeViewCliked() {}
    virtual bool answersLikeViewCliked() const { return true; }
};
