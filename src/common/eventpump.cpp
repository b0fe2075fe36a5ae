/*
 * Runs pending events, or does nothing while no application object exists.
 */
#include "eventpump.h"

// Qt
#include <QCoreApplication>

namespace tessaline {

void PumpEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace tessaline
