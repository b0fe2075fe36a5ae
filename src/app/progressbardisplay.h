#pragma once

// Qt
#include <QString>

class QProgressBar;

namespace tessaline {

class ProgressDisplay;

// Shows the join's progress on the bar: its text as it is, its value clamped to the bar's range
// (the progress keeps a value above it, which the tool runner reads back as the base of its steps).
void ShowProgress(QProgressBar& bar, const ProgressDisplay& progress);

// The bar's format string that shows text as it is. QProgressBar replaces %p, %v and %m in its
// format and knows no escape for "%", so a word joiner (invisible) follows every "%".
QString ProgressFormatOf(const QString& text);

} // namespace tessaline
