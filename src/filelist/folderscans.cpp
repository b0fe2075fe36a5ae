/*
 * Runs scan work on a worker thread or on the window's thread, and feeds its batches to the list,
 * the boxes and the progress bar on the window's thread. The worker posts each batch as a queued
 * call into m_arrived. A zero-interval single-shot timer drives applyArrived, which applies
 * batches for about 8 ms per turn. Once the worker's final queued call marks it done and the queue
 * has drained, end joins the thread, drops the busy hold and runs the callbacks waiting in
 * whenIdle.
 */
#include "folderscans.h"

// Qt
#include <QElapsedTimer>

// Local
#include "common/dialogs.h"
#include "filelist.h"
#include "join/progressdisplay.h"

namespace tessaline {

namespace {
// Well within one frame at 60 Hz.
constexpr qint64 kApplyTurnMs = 8;
}

FolderScans::FolderScans(FileList& files, Dialogs& dialogs, BusyState& busy, ProgressDisplay& progress)
    : m_files(files)
    , m_dialogs(dialogs)
    , m_busy(busy)
    , m_progress(progress)
{
    m_nextTurn.setSingleShot(true);
    m_nextTurn.setInterval(0);
    connect(&m_nextTurn, &QTimer::timeout, this, &FolderScans::applyArrived);
}

FolderScans::~FolderScans()
{
    if (!m_worker.joinable())
        return;
    m_busy.requestStop();
    m_worker.join();
}

bool FolderScans::start(Work work)
{
    if (isScanning())
        return false;
    // The hold stays until end() resets it, which happens only after the last batch is applied.
    m_scanning.emplace(m_busy, BusyState::Work::Scan);
    m_workerDone = false;
    // The thread reads nothing of this object but post(): the destructor waits for it.
    m_worker = std::thread([this, work = std::move(work), &stop = m_busy.stopToken()] {
        ScanOutput output([this](ScanBatch batch) { post(std::move(batch)); });
        work(output, stop);
        output.finish();
        // This notice is queued to the same object after every batch the thread posted, so it
        // arrives behind all of them.
        QMetaObject::invokeMethod(this, [this] {
            m_workerDone = true;
            applyArrived();
        }, Qt::QueuedConnection);
    });
    return true;
}

void FolderScans::runHere(const Work& work)
{
    ScanOutput output([this](const ScanBatch& batch) { apply(batch); });
    work(output, m_busy.stopToken());
    output.finish();
}

void FolderScans::whenIdle(std::function<void()> then)
{
    if (isScanning())
        m_whenIdle.push_back(std::move(then));
    else
        then();
}

void FolderScans::post(ScanBatch batch)
{
    // Empty batches are not queued at all, so they never wake the timer.
    if (batch.paths.isEmpty() && batch.tellings.isEmpty())
        return;
    QMetaObject::invokeMethod(this, [this, batch = std::move(batch)] {
        m_arrived.push_back(batch);
        if (!m_nextTurn.isActive())
            m_nextTurn.start();
    }, Qt::QueuedConnection);
}

void FolderScans::apply(const ScanBatch& batch)
{
    // The stop may come from the list itself, in the middle of a batch.
    for (const QString& path : batch.paths) {
        if (m_busy.stopRequested())
            return;
        m_files.append(path);
    }
    if (m_busy.stopRequested())
        return;
    for (const ScanTelling& telling : batch.tellings) {
        switch (telling.kind) {
        case ScanTelling::Kind::Error:
            m_dialogs.showError(telling.text);
            break;
        case ScanTelling::Kind::Message:
            m_dialogs.showMessage(telling.text);
            break;
        case ScanTelling::Kind::Progress:
            m_progress.setText(telling.text);
            break;
        }
    }
}

void FolderScans::applyArrived()
{
    // When a box opened by apply runs its own event loop, a re-entrant call returns here and
    // leaves the queue untouched.
    if (m_applying)
        return;
    m_applying = true;
    QElapsedTimer turn;
    turn.start();
    while (!m_arrived.empty() && !turn.hasExpired(kApplyTurnMs)) {
        const ScanBatch batch = std::move(m_arrived.front());
        m_arrived.pop_front();
        apply(batch);
    }
    m_applying = false;
    // If batches remain, the timer gives the event loop a turn before applying more. The scan ends
    // only when the worker is done and the queue is empty.
    if (!m_arrived.empty())
        m_nextTurn.start();
    else if (m_workerDone)
        end();
}

void FolderScans::end()
{
    m_worker.join();
    m_workerDone = false;
    m_scanning.reset();
    // std::exchange empties m_whenIdle before the loop, so a callback that calls whenIdle again
    // adds to a fresh list or runs at once.
    for (const std::function<void()>& then : std::exchange(m_whenIdle, {}))
        then();
}

} // namespace tessaline
