#pragma once

// C++
#include <deque>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

// Qt
#include <QObject>
#include <QTimer>

// Local
#include "common/busystate.h"
#include "scanoutput.h"

namespace tessaline {

class Dialogs;
class FileList;
class ProgressDisplay;
class StopToken;

// The window's folder scans, one at a time, each on a thread of its own, so that the window
// paints and answers while a tree of any size is read. A scan hands its batches over through
// queued calls; the list takes them in order, a few milliseconds' worth per turn of the event
// loop, and the boxes and progress texts come between them in the order the scan told them. A box
// that is open holds back the batches after it until it closes. Once the busy state's stop is
// requested (the window closing, the program told to end) a scan ends early and nothing more of it
// is applied: no files, no boxes, no texts.
class FolderScans : public QObject
{
public:
    // What one scan does: puts the files it finds and what it tells into output, and ends early once
    // stop is requested.
    using Work = std::function<void(ScanOutput& output, const StopToken& stop)>;

    FolderScans(FileList& files, Dialogs& dialogs, BusyState& busy, ProgressDisplay& progress);
    // Stops a running scan and waits for its thread, which ends within a directory entry or a
    // file; no event loop runs meanwhile.
    ~FolderScans() override;
    FolderScans(const FolderScans&) = delete;
    FolderScans& operator=(const FolderScans&) = delete;

    bool isScanning() const { return m_busy.isScanning(); }
    // Starts work on a thread of its own, holding the busy state's scan until its last batch is
    // applied. False, doing nothing, while another scan runs: two trees would interleave in the
    // list.
    bool start(Work work);
    // Runs work on this thread and applies what it tells at once: adding files without a folder
    // takes no time worth a thread.
    void runHere(const Work& work);
    // Calls then once no scan runs: now, or when the running scan's last batch is applied.
    void whenIdle(std::function<void()> then);

private:
    // On the scan's thread: queues a batch for the window's thread.
    void post(ScanBatch batch);
    void apply(const ScanBatch& batch);
    // Applies arrived batches for a few milliseconds, leaving the rest for the next turn.
    void applyArrived();
    void end();

    FileList& m_files;
    Dialogs& m_dialogs;
    BusyState& m_busy;
    ProgressDisplay& m_progress;
    std::optional<BusyState::Hold> m_scanning;
    std::thread m_worker;
    bool m_workerDone = false;
    std::deque<ScanBatch> m_arrived;
    // A box shown by a batch runs an event loop of its own; the batches behind it wait.
    bool m_applying = false;
    QTimer m_nextTurn;
    std::vector<std::function<void()>> m_whenIdle;
};

} // namespace tessaline
