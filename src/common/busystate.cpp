/*
 * Counts running joins and scans through Hold's constructor and destructor, emitting changed() on
 * each change.
 */
#include "busystate.h"

namespace tessaline {

BusyState::Hold::Hold(BusyState& state, Work work)
    : m_state(state)
    , m_work(work)
{
    m_state.add(m_work, 1);
}

BusyState::Hold::~Hold()
{
    m_state.add(m_work, -1);
}

void BusyState::requestStop()
{
    if (isBusy())
        m_stop.request();
}

void BusyState::add(Work work, int delta)
{
    (work == Work::Join ? m_joins : m_scans) += delta;
    // The stop request is cleared when the last work ends, so an old stop cannot end the next job
    // at once.
    if (!isBusy())
        m_stop.clear();
    emit changed(isBusy());
}

} // namespace tessaline
