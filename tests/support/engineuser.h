#pragma once

// C++
#include <functional>

// POSIX
#include <sys/types.h>

// Qt
#include <QString>

// An unprivileged user for tests of what another user can do to us; CI runs as root, whom no
// permission stops. Created with useradd the first time; fails the running test when it cannot be.
struct EngineTestUser
{
    uid_t uid = 0;
    gid_t gid = 0;
};
EngineTestUser UnprivilegedEngineUser();

// Runs work in a forked child that has dropped to the user and returns the text work returned.
// The work must not start processes: it runs in a copy of this process.
QString RunAsEngineUser(const EngineTestUser& user, const std::function<QString()>& work);
