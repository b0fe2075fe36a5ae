#pragma once

// Qt
#include <QProcess>

// Local
#include "benchtiming.h"
#include "join/imagetool.h"
#include "join/toolcommand.h"

namespace tessaline {

// How long the tool takes for this command run directly in the job's folder and configuration:
// what a join's overhead is measured against.
inline double DirectRunMs(const ToolCommand& command, const ImageToolFiles& tool)
{
    return MillisecondsOf([&] {
        QProcess process;
        process.setProcessEnvironment(tool.toolEnvironment());
        process.setWorkingDirectory(tool.folder());
        process.start(command.program(), command.arguments());
        process.waitForFinished(-1);
    });
}

} // namespace tessaline
