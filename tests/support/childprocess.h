#pragma once

// C++
#include <functional>

// Qt
#include <QString>

enum class ChildUser {
    Same,   // a second running program of the same user
    Nobody, // the unprivileged user "nobody": file permissions hold even when the tests run as root
};

// Runs body in a forked child process as the given user. The child's answer comes back through
// a pipe: "" when body found everything as expected, otherwise what it found wrong. A child that
// cannot drop its privileges or dies answers so too, never "".
QString RunInChildProcess(ChildUser user, const std::function<QString()>& body);

// The numeric ids of "nobody", for giving it files and folders before the child runs.
inline constexpr unsigned kNobodyUser = 65534;
inline constexpr unsigned kNobodyGroup = 65534;
