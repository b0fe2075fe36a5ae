#pragma once

// Qt
#include <QString>
#include <QStringList>

// Local
#include "join/joinoptions.h"

namespace tessaline {

// What one start of "tessaline --join ..." asks for, as parsed from its arguments.
struct CommandLineRequest
{
    enum class Action { Join, Help, Version, UsageError };

    Action action = Action::UsageError;
    // Why the arguments are no valid command, for UsageError.
    QString usageError;
    // Files and folders in join order, as given.
    QStringList paths;
    // Side by side, full size, Smart-Detect, into the current folder, unless the options say
    // otherwise; the window's stored choices play no part.
    JoinOptions options;
    // --output naming a file: exactly that name; "" for a free "joined" name.
    QString outputPath;
    // --files-from: a list of more paths ("-" for standard input), one a line or NUL-separated.
    QString listFile;
    bool nulSeparated = false;
    bool dryRun = false;
};

// Parses the arguments (the program's name first); relative paths are taken from currentFolder.
CommandLineRequest ParseCommandLine(const QStringList& arguments, const QString& currentFolder);

// The text of --help, naming the program "tessaline" however it was started.
QString CommandLineHelp();

} // namespace tessaline
