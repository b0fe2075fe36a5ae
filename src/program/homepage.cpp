/*
 * Builds the file URL of the program's page beside the executable and, on a random draw, asks the
 * desktop to open it.
 */
#include "homepage.h"

// Qt
#include <QDir>
#include <QUrl>

// Local
#include "common/desktop.h"
#include "common/randomsource.h"

namespace tessaline {

namespace {
constexpr int kLuckyDraw = 7;
}

QString HomePageAddress(const QString& programFolder)
{
    return QUrl::fromLocalFile(QDir(programFolder).filePath(QLatin1String(kHomePageFile))).toString();
}

void OpenHomePageByChance(RandomSource& random, Desktop& desktop, const QString& address)
{
    // Nothing happens unless the draw equals kLuckyDraw.
    if (random.between(1, 100) == kLuckyDraw)
        desktop.openAddress(address);
}

} // namespace tessaline
