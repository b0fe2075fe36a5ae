#pragma once

// C++
#include <functional>

// One folder scan at a time. A scan pumps window events, so the user can start "Add All" or drop
// a folder while one runs; that second scan is ignored instead of nesting inside the first.
class ScanInterlock
{
public:
    bool isScanning() const { return m_scanning; }

    // Runs scan unless another one is running; false when it was ignored.
    bool runAlone(const std::function<void()>& scan)
    {
        if (m_scanning)
            return false;
        m_scanning = true;
        // Reset on every way out, a failure thrown by scan included.
        struct Release
        {
            bool& scanning;
            ~Release() { scanning = false; }
        } release{m_scanning};
        scan();
        return true;
    }

private:
    bool m_scanning = false;
};
