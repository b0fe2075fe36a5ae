#pragma once

namespace tessaline {

// Lets pending window events run. Long operations stay on the user-interface thread and call
// this at fixed points so that the window keeps answering.
void PumpEvents();

} // namespace tessaline
