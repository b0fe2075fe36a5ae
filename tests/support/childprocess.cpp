/*
 * Runs a test body in a forked child, as the same user or as nobody, and carries its UTF-8 answer
 * back to the parent through a pipe. The parent reads until the child's end closes, then reaps the
 * child and turns an abnormal end into a message.
 */
#include "childprocess.h"

// C++
#include <cstdio>

// POSIX
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
QString DropPrivileges()
{
    // A process that is not root may not clear its groups, so this failure only counts when
    // running as root.
    if (setgroups(0, nullptr) != 0 && getuid() == 0)
        return QStringLiteral("setgroups failed");
    // The group goes first, because once the user id is nobody, setgid is no longer allowed.
    if (setgid(kNobodyGroup) != 0 || setuid(kNobodyUser) != 0)
        return QStringLiteral("could not become nobody");
    if (geteuid() == 0 || getegid() == 0)
        return QStringLiteral("still privileged after dropping");
    return {};
}

void WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        // write may take fewer bytes than asked for; the loop continues from where it stopped and
        // gives up on an error.
        const ssize_t step = write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (step <= 0)
            return;
        written += step;
    }
}
}

QString RunInChildProcess(ChildUser user, const std::function<QString()>& body)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return QStringLiteral("pipe failed");
    std::fflush(nullptr); // buffered output would otherwise be written twice
    const pid_t child = fork();
    if (child < 0)
        return QStringLiteral("fork failed");
    if (child == 0) {
        close(pipeEnds[0]);
        QString answer = user == ChildUser::Nobody ? DropPrivileges() : QString();
        if (answer.isEmpty())
            answer = body();
        WriteAll(pipeEnds[1], answer.toUtf8());
        // _exit: the child must not run the parent's exit handlers or flush its buffers again.
        _exit(0);
    }
    // Closing the parent's write end lets read see end of file once the child has closed its own.
    close(pipeEnds[1]);
    QByteArray answer;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, got);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child that reaches _exit returns 0, so this catches one that died on the way, for example
    // by a signal.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("the child process ended abnormally (status %1)").arg(status);
    return QString::fromUtf8(answer);
}
