/*
 * Puts a ProgressDisplay on a QProgressBar.
 */
#include "progressbardisplay.h"

// C++
#include <algorithm>

// Qt
#include <QProgressBar>

// Local
#include "join/progressdisplay.h"

namespace tessaline {

namespace {
constexpr QChar kWordJoiner(0x2060);
}

QString ProgressFormatOf(const QString& text)
{
    QString format = text;
    // For example, "done 5%m" becomes "done 5%", a joiner, then "m", so the bar finds no "%m" to
    // replace.
    format.replace(QLatin1Char('%'), QString(QLatin1Char('%')) + kWordJoiner);
    return format;
}

void ShowProgress(QProgressBar& bar, const ProgressDisplay& progress)
{
    bar.setValue(std::clamp(progress.value(), bar.minimum(), bar.maximum()));
    bar.setFormat(ProgressFormatOf(progress.text()));
}

} // namespace tessaline
