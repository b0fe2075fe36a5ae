#pragma once

// C++
#include <functional>

// Qt
#include <QElapsedTimer>
#include <QStringList>
#include <QTest>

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
    // Started before the output's own clock, so it is never younger than the output.
    QElapsedTimer age = StartedTimer();
    ScanOutput output{[this](const ScanBatch& batch) {
        paths << batch.paths;
        for (const ScanTelling& telling : batch.tellings)
            errors << telling.text;
        if (onHandOver)
            onHandOver();
    }};

    // Waits until the output's hand-over interval is past, so that a scan's first hand-over point
    // hands over; false when the clock did not get there.
    [[nodiscard]] bool waitPastHandOverInterval() const
    {
        return QTest::qWaitFor([this] { return age.hasExpired(kPastHandOverIntervalMs); });
    }

private:
    // Twice the output's interval.
    static constexpr qint64 kPastHandOverIntervalMs = 20;

    static QElapsedTimer StartedTimer()
    {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }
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
