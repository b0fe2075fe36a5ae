#include "qtdesktop.h"

// Qt
#include <QDesktopServices>
#include <QUrl>

bool QtDesktop::openFolder(const QString& folder)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void QtDesktop::openAddress(const QString& address)
{
    QDesktopServices::openUrl(QUrl(address));
}
