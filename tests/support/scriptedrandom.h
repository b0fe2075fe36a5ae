#pragma once

// Qt
#include <QList>
#include <QPair>

// Local
#include "common/randomsource.h"

namespace tessaline {

// Draws the scripted numbers in turn, then always the lowest allowed one, and records each request.
class ScriptedRandom : public RandomSource
{
public:
    int between(int lowest, int highest) override
    {
        requests << qMakePair(lowest, highest);
        return draws.isEmpty() ? lowest : draws.takeFirst();
    }

    QList<int> draws;
    QList<QPair<int, int>> requests;
};

} // namespace tessaline
