#include "terminationsignals.h"

// C++
#include <cerrno>
#include <csignal>

// POSIX
#include <fcntl.h>
#include <unistd.h>

// Qt
#include <QSocketNotifier>

namespace tessaline {

namespace {
// One pipe for the process: signal handlers are process-wide too.
int g_pipe[2] = {-1, -1};

void WriteNumber(int number)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}
}

TerminationSignals::TerminationSignals(std::initializer_list<int> numbers, QObject* parent)
    : QObject(parent)
    , m_numbers(numbers)
{
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    struct sigaction action {};
    action.sa_handler = WriteNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : m_numbers)
        ::sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    // A signal that comes after this object is gone ends the program as the system would.
    for (int number : std::as_const(m_numbers))
        std::signal(number, SIG_DFL);
}

void TerminationSignals::readPipe()
{
    unsigned char byte = 0;
    while (::read(g_pipe[0], &byte, 1) == 1)
        emit received(byte);
}

} // namespace tessaline
