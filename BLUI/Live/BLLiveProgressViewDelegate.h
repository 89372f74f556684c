#pragma once
// What the playback's progress bar tells its owner about the user's drags.
// The bar asks respondsTo...() before each call it makes.
class BLLiveProgressViewDelegate {
public:
    virtual ~BLLiveProgressViewDelegate() = default;

    // The finger went down on the slider.
    virtual void beginDrag() {}
    // The finger lifted, inside the slider or outside it: the slider's
    // value in whole seconds (truncated).
    virtual void endDragWithCurrent(qint64 current) { (void)current; }
    // Declared for value changes during a drag; the bar never calls it.
    virtual void valueChanged(double value) { (void)value; }

    virtual bool respondsToBeginDrag() const { return true; }
    virtual bool respondsToEndDragWithCurrent() const { return true; }
    virtual bool respondsToValueChanged() const { return true; }
};
