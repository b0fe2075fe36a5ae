#pragma once

// C++
#include <atomic>

namespace tessaline {

// Asks running work to end early: the join, the folder scans, the profile conversions and the
// image tool all read the one token the busy state holds. Set from the window's thread, read
// from any thread.
class StopToken
{
public:
    void request() { m_requested.store(true, std::memory_order_relaxed); }
    void clear() { m_requested.store(false, std::memory_order_relaxed); }
    bool requested() const { return m_requested.load(std::memory_order_relaxed); }

private:
    std::atomic_bool m_requested{false};
};

} // namespace tessaline
