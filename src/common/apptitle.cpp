/*
 * Builds the short box title by dropping words from the end of a name.
 */
#include "apptitle.h"

// Qt
#include <QString>

namespace tessaline {

QString ShortTitle(const QString& productName)
{
    QString title = productName;
    qsizetype space = title.lastIndexOf(QLatin1Char(' '));
    if (space < 0)
        return title;
    // The loop always cuts at least once: "Tessaline Photo Joiner" gives "Tessaline Photo".
    do {
        title.truncate(space);
        space = title.lastIndexOf(QLatin1Char(' '));
    } while (title.size() > 40 && space >= 0);
    return title;
}

} // namespace tessaline
