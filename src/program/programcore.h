#pragma once

// Qt
#include <QString>

// Local
#include "common/busystate.h"
#include "join/joinenvironment.h"
#include "join/joinjob.h"
#include "join/progressstate.h"
#include "program/samplefiles.h"
#include "program/settingsstore.h"

namespace tessaline {

class Desktop;
class Dialogs;

// Everything of the program that is not the window: the settings store, the busy state, the join
// job and its progress, and the sample files. main() builds it and hands it to the window; tests
// build it the same way.
struct ProgramCore
{
    // programFolder holds the samples and the program's own files; empty means the executable's
    // folder. The dialogs and the desktop belong to whoever shows the program.
    ProgramCore(Dialogs& dialogs, Desktop& desktop, JoinEnvironment joinEnvironment, QString programFolder = {});

    QString programFolder;
    SettingsStore settings;
    BusyState busy;
    ProgressState progress;
    JoinJob join;
    SampleFiles samples;
};

} // namespace tessaline
