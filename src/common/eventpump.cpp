#include "eventpump.h"

// Qt
#include <QCoreApplication>

void PumpEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}
