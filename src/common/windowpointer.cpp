#include "windowpointer.h"

// Local
#include "busystate.h"

void WindowPointer::hoverWith(PointerShape shape, const BusyState& busy)
{
    if (!busy.isBusy())
        setShape(shape);
}
