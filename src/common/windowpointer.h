#pragma once

namespace tessaline {

class BusyState;

// The window-wide mouse pointer. It shows the busy state (the hourglass while busy) but never
// holds it: see BusyState.
enum class PointerShape { Default, Hand, Busy };

class WindowPointer
{
public:
    virtual ~WindowPointer() = default;
    virtual PointerShape shape() const = 0;
    virtual void setShape(PointerShape shape) = 0;

    // What hovering does: change the pointer unless busy, so the hourglass stays.
    void hoverWith(PointerShape shape, const BusyState& busy);
};

} // namespace tessaline
