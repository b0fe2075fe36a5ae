#pragma once

// C++
#include <functional>

// POSIX
#include <sys/types.h>

// Qt
#include <QString>

namespace tessaline {

// The tests' one unprivileged user, for what another user can do to us and what permissions stop;
// CI runs as root, whom no permission stops. Created with useradd the first time; fails the
// running test when it cannot be.
struct EngineTestUser
{
    uid_t uid = 0;
    gid_t gid = 0;
};
EngineTestUser UnprivilegedEngineUser();

// Makes the calling process the user for good: no supplementary groups, the user's group, then the
// user, and root's rights checked gone. Null on success, else what failed. It makes system calls
// only, so a QProcess child modifier can call it between fork and exec.
const char* BecomeUser(const EngineTestUser& user);

// Runs work in a forked child that has become the user and returns the text work returned, or why
// the child could not run it. The work must not start processes: it runs in a copy of this process.
QString RunAsEngineUser(const EngineTestUser& user, const std::function<QString()>& work);
// The same in a child that stays this user: a second running copy of the program.
QString RunInChildProcess(const std::function<QString()>& work);

} // namespace tessaline
