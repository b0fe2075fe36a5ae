#pragma once

// Qt
#include <QObject>

// Local
#include "stoptoken.h"

namespace tessaline {

// What long work the program is doing: a join, a folder scan, or nothing. The one source of truth
// for "busy": list editing does nothing while busy, a second scan is turned away, and the window's
// pointer shows the hourglass by following changed(); the pointer never holds the state itself.
class BusyState : public QObject
{
    Q_OBJECT

public:
    enum class Work { Join, Scan };

    // Marks work as running for as long as it lives, on every way out, a thrown failure included.
    class Hold
    {
    public:
        Hold(BusyState& state, Work work);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        BusyState& m_state;
        Work m_work;
    };

    bool isBusy() const { return m_joins + m_scans > 0; }
    bool isJoining() const { return m_joins > 0; }
    bool isScanning() const { return m_scans > 0; }

    // Asks running work to end early ("Stop Joining", the window closing, the program told to
    // end). Work reads the token on its own thread; cleared when the last work ends.
    void requestStop();
    bool stopRequested() const { return m_stop.requested(); }
    const StopToken& stopToken() const { return m_stop; }

signals:
    // Work began or ended; busy tells whether any is left.
    void changed(bool busy);

private:
    void add(Work work, int delta);

    int m_joins = 0;
    int m_scans = 0;
    StopToken m_stop;
};

} // namespace tessaline
