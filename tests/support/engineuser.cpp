#include "engineuser.h"

// POSIX
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

// Qt
#include <QProcess>
#include <QTest>

namespace {
const char* const kUserName = "tessaline-engine-test";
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

QString RunAsEngineUser(const EngineTestUser& user, const std::function<QString()>& work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
            ::_exit(2);
        const QByteArray text = work().toUtf8();
        const bool written = ::write(channel[1], text.constData(), size_t(text.size())) == text.size();
        ::_exit(written ? 0 : 3);
    }
    ::close(channel[1]);
    QByteArray text;
    char buffer[4096];
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, count);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("the child failed with status %1").arg(status);
    return QString::fromUtf8(text);
}
