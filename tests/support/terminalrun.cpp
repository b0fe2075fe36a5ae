#include "terminalrun.h"

// C++
#include <vector>

// POSIX
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

// Qt
#include <QFile>

namespace tessaline {

namespace {
constexpr int kSilenceLimitMs = 60000;

// NUL-ended strings for exec, and the pointers to them.
struct CStrings
{
    explicit CStrings(const QStringList& texts)
    {
        for (const QString& text : texts)
            bytes.push_back(QFile::encodeName(text));
        for (QByteArray& text : bytes)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
    }
    std::vector<QByteArray> bytes;
    std::vector<char*> pointers;
};

// Reads the terminal's output until the program closes it; false when it stays silent too long.
bool ReadToEnd(int terminal, TerminalRun& run, const std::function<void(const QByteArray&)>& seen)
{
    char buffer[4096];
    for (;;) {
        pollfd waiting{terminal, POLLIN, 0};
        if (::poll(&waiting, 1, kSilenceLimitMs) <= 0)
            return false;
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        // The terminal reports EIO once the program and all it started have closed it.
        if (got <= 0)
            return true;
        run.output.append(buffer, got);
        if (seen)
            seen(run.output);
    }
}
}

TerminalRun RunOnTerminal(const QString& program, const QStringList& arguments, const QString& folder,
                          const QProcessEnvironment& environment, int columns,
                          const std::function<void(const QByteArray& outputSoFar)>& seen)
{
    // Made before the fork: the child only calls what is safe between fork and exec.
    CStrings argv(QStringList{program} + arguments);
    CStrings envp(environment.toStringList());
    const QByteArray where = QFile::encodeName(folder);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, &size);
    if (child < 0)
        return {};
    if (child == 0) {
        if (::chdir(where.constData()) == 0)
            ::execve(argv.pointers[0], argv.pointers.data(), envp.pointers.data());
        ::_exit(127);
    }
    TerminalRun run;
    const bool ended = ReadToEnd(terminal, run, seen);
    if (!ended)
        ::kill(child, SIGKILL);
    ::close(terminal);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (ended && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

} // namespace tessaline
