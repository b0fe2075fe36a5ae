#pragma once

// Qt
#include <QStringList>

// Local
#include "common/paths.h"

namespace tessaline {

// The paths an answer of the open-files dialog names, in the dialog's order: a single path as it
// is; from a folder followed by NUL-separated names, folder + separator + name through
// NormalizePath (a root folder would otherwise give a doubled separator). A name that holds the
// separator is a file of another folder, typed with its full path: it keeps its own folder.
// Empty for "".
QStringList PathsFromOpenAnswer(const QString& answer, QChar separator = NativeSeparator());

} // namespace tessaline
