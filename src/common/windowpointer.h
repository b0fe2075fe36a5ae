#pragma once

// The window-wide mouse pointer. The hourglass doubles as the window's busy state: long
// operations set it at their start and the default arrow at their end.
enum class PointerShape { Default, Hand, Busy };

class WindowPointer
{
public:
    virtual ~WindowPointer() = default;
    virtual PointerShape shape() const = 0;
    virtual void setShape(PointerShape shape) = 0;

    bool isBusy() const { return shape() == PointerShape::Busy; }
    // What hovering does: change the pointer unless the window is busy.
    void hoverWith(PointerShape shape)
    {
        if (!isBusy())
            setShape(shape);
    }
};
