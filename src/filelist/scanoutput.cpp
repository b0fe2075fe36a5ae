/*
 * Collects a scan's paths and tellings into one batch and passes it to the hand-over callback. A
 * telling always flushes at once, so it follows the paths found before it. Plain paths flush only
 * at hand-over points, when full or once time has run out.
 */
#include "scanoutput.h"

namespace tessaline {

namespace {
constexpr qint64 kHandOverIntervalMs = 10;
// Appending this many rows costs the window's list about a millisecond.
constexpr qsizetype kFullBatch = 1000;
}

ScanOutput::ScanOutput(HandOver handOver)
    : m_handOver(std::move(handOver))
{
    m_sinceHandOver.start();
}

void ScanOutput::append(const QString& path)
{
    m_batch.paths << path;
}

void ScanOutput::tell(ScanTelling telling)
{
    m_batch.tellings << std::move(telling);
    handOverNow();
}

void ScanOutput::handOver()
{
    if (m_batch.paths.size() >= kFullBatch || m_sinceHandOver.hasExpired(kHandOverIntervalMs))
        handOverNow();
}

void ScanOutput::finish()
{
    if (!m_batch.paths.isEmpty() || !m_batch.tellings.isEmpty())
        handOverNow();
}

void ScanOutput::handOverNow()
{
    // The batch is emptied before the callback runs, and the clock restarts afterwards, so the
    // next interval counts from this hand-over.
    m_handOver(std::exchange(m_batch, {}));
    m_sinceHandOver.start();
}

} // namespace tessaline
