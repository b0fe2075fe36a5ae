/*
 * A hover while busy is dropped, not stored for later.
 */
#include "windowpointer.h"

// Local
#include "busystate.h"

namespace tessaline {

void WindowPointer::hoverWith(PointerShape shape, const BusyState& busy)
{
    if (!busy.isBusy())
        setShape(shape);
}

} // namespace tessaline
