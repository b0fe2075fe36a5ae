#include "throttledpump.h"

// Qt
#include <QElapsedTimer>

// Local
#include "common/eventpump.h"

namespace tessaline {

namespace {
constexpr qint64 kPumpIntervalMs = 10;
}

void PumpEventsThrottled()
{
    // One clock for every scan, so that nested listings never add their intervals up.
    static QElapsedTimer sinceLastPump;
    if (sinceLastPump.isValid() && sinceLastPump.elapsed() < kPumpIntervalMs)
        return;
    PumpEvents();
    sinceLastPump.start();
}

} // namespace tessaline
