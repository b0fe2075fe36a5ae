#pragma once

namespace tessaline {

// Lets pending window events run when about 10 ms have passed since the last time this did, so
// that a scan can call it for every entry it reads: the window keeps answering while a folder of
// many thousand files costs only a clock read per entry.
void PumpEventsThrottled();

} // namespace tessaline
