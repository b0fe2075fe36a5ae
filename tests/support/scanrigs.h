#pragma once

// C++
#include <functional>

// Qt
#include <QStringList>

// Local
#include "common/busystate.h"
#include "filelist/folderscans.h"
#include "filelist/scanoutput.h"
#include "join/progressstate.h"
#include "support/joinfakes.h"
#include "support/recordingdialogs.h"

namespace tessaline {

// What a scan function run on the test's own thread handed over: the files, and the texts of the
// error boxes its steps told.
struct RecordedScan
{
    QStringList paths;
    QStringList errors;
    // Runs at every hand-over, where a window event used to be handled in the middle of a scan.
    std::function<void()> onHandOver;
    ScanOutput output{[this](const ScanBatch& batch) {
        paths << batch.paths;
        for (const ScanTelling& telling : batch.tellings)
            errors << telling.text;
        if (onHandOver)
            onHandOver();
    }};
};

// The window's folder scans over plain parts: a list of paths, recorded boxes and a progress bar.
struct ScanRig
{
    BusyState busy;
    ListOfPaths files;
    RecordingDialogs dialogs;
    ProgressState progress;
    FolderScans scans{files, dialogs, busy, progress};
};

} // namespace tessaline
