#include "engineuser.h"

// C++
#include <cerrno>
#include <cstdio>

// POSIX
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

// Qt
#include <QProcess>
#include <QTest>

// Local
#include "common/systemmessage.h"

namespace tessaline {

namespace {
const char* const kUserName = "tessaline-engine-test";
// The exit code of a child that could not become the user; it writes why instead of the answer.
constexpr int kNotBecome = 2;

bool WriteAll(int descriptor, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(descriptor, bytes.constData() + written, size_t(bytes.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return false;
        written += step;
    }
    return true;
}

QByteArray ReadAll(int descriptor)
{
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t got; (got = ::read(descriptor, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno != EINTR)
            break;
        if (got > 0)
            bytes.append(buffer, got);
    }
    return bytes;
}

// become gives null when the child may run work, else why not.
QString RunInChild(const std::function<const char*()>& become, const std::function<QString()>& work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return QStringLiteral("no pipe: ") + SystemMessage(errno);
    std::fflush(nullptr); // output still buffered would otherwise be written by both processes
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return QStringLiteral("cannot fork: ") + SystemMessage(errno);
    }
    if (child == 0) {
        ::close(channel[0]);
        const char* failure = become();
        const bool written = WriteAll(channel[1], failure ? QByteArray(failure) : work().toUtf8());
        // _exit: the copy must not run this process's exit handlers or flush its buffers again.
        ::_exit(failure ? kNotBecome : written ? 0 : 1);
    }
    ::close(channel[1]);
    const QString answer = QString::fromUtf8(ReadAll(channel[0]));
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
        continue;
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNotBecome)
        return QStringLiteral("the child could not become the test user: ") + answer;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("the child process ended abnormally (status %1)").arg(status);
    return answer;
}
}

EngineTestUser UnprivilegedEngineUser()
{
    if (::getpwnam(kUserName) == nullptr)
        QProcess::execute(QStringLiteral("useradd"), {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                                                      QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                                                      QLatin1String(kUserName)});
    const passwd* entry = ::getpwnam(kUserName);
    if (entry == nullptr) {
        QTest::qFail("cannot create the unprivileged test user", __FILE__, __LINE__);
        return {};
    }
    return {entry->pw_uid, entry->pw_gid};
}

const char* BecomeUser(const EngineTestUser& user)
{
    // Groups first: once the user is set, the process may no longer change them.
    if (::setgroups(0, nullptr) != 0)
        return "setgroups failed";
    if (::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
        return "setgid or setuid failed";
    if (::geteuid() == 0 || ::getegid() == 0)
        return "still privileged after dropping";
    return nullptr;
}

QString RunAsEngineUser(const EngineTestUser& user, const std::function<QString()>& work)
{
    return RunInChild([&] { return BecomeUser(user); }, work);
}

QString RunInChildProcess(const std::function<QString()>& work)
{
    return RunInChild([]() -> const char* { return nullptr; }, work);
}

} // namespace tessaline
