#pragma once

// Qt
#include <QString>

// Local
#include "app/form1.h"
#include "join/joinenvironment.h"
#include "program/programcore.h"

namespace tessaline {

class Desktop;
class Dialogs;
class RandomSource;

// The window as main() builds it: the program's core, then the window that shows it, with the
// test's own dialogs, desktop and random source.
struct WindowRig
{
    WindowRig(Dialogs& dialogs, Desktop& desktop, RandomSource& random, JoinEnvironment environment = {},
              QString programFolder = {})
        : core(dialogs, desktop, std::move(environment), std::move(programFolder))
        , form(core, dialogs, desktop, random)
    {
    }

    ProgramCore core;
    Form1 form;
};

} // namespace tessaline
