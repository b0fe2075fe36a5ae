#pragma once

// Qt
#include <QStringList>

// Local
#include "common/paths.h"

// The open-files dialog hands back at most this many characters; a longer answer is the
// "buffer too small" failure, and nothing of it is added.
constexpr qsizetype kOpenAnswerLimit = 30000;

inline bool OpenAnswerTooLong(const QString& answer)
{
    return answer.size() > kOpenAnswerLimit;
}

// The paths an answer of the open-files dialog names, in the dialog's order: a single path as it
// is; from a folder followed by NUL-separated names, folder + separator + name through
// NormalizePath (a root folder would otherwise give a doubled separator). Empty for "".
QStringList PathsFromOpenAnswer(const QString& answer, QChar separator = NativeSeparator());
