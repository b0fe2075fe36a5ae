#include "qtdesktop.h"

// Qt
#include <QDesktopServices>
#include <QUrl>

void QtDesktop::openFolder(const QString& folder)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void QtDesktop::openAddress(const QString& address)
{
    QDesktopServices::openUrl(QUrl(address));
}
