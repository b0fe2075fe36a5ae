#pragma once

class QElapsedTimer;
class QWidget;

namespace tessaline {

// For the start-up benchmark: when TESSALINE_EXIT_WHEN_SHOWN=1, the first paint of the window
// prints "shown_ms: N" (milliseconds since main began) on standard output and ends the program.
// Without the variable nothing happens.
void ReportWhenShown(QWidget& window, const QElapsedTimer& sinceMain);

} // namespace tessaline
