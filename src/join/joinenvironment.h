#pragma once

// C++
#include <functional>

// Qt
#include <QProcessEnvironment>
#include <QString>

// Local
#include "machinecapacity.h"

namespace tessaline {

// What the join engine takes from the program's environment: read once at start-up and handed
// down as a value, so nothing deeper reads a variable and tests pass their own values.
struct JoinEnvironment
{
    static constexpr int kDefaultToolCycleMs = 100;

    // The values of a program started with none of the variables below set.
    JoinEnvironment();
    // TESSALINE_IMAGE_TOOL, TEMP, TMPDIR, and the variables the tool may see, from this set.
    static JoinEnvironment FromVariables(const QProcessEnvironment& variables);

    // The file whose bytes each job writes out as the tool: TESSALINE_IMAGE_TOOL, or the tool
    // found when the program was built.
    QString toolSource;
    // TEMP when it is set and not empty, made absolute; otherwise <system temp>/tessaline-<uid>.
    QString temporaryFolder;
    // True for that per-user default, which the job creates and uses only when it is ours alone; one
    // that another user made first it passes by (see JobFolder).
    bool temporaryFolderIsPrivate = true;
    int toolCycleMs = kDefaultToolCycleMs;
    // The only variables of the program's own that the tool gets: PATH and the locale.
    QProcessEnvironment toolVariables;
    // What the machine can give a job, asked when the job writes the tool's configuration into its
    // folder; memory changes while the program runs, so it is read then and not at start-up.
    std::function<MachineCapacity(const QString& jobFolder)> machineCapacity = [](const QString& jobFolder) {
        return ReadMachineCapacity(jobFolder);
    };
};

// The per-user temporary folder inside the given system temporary folder.
QString PrivateTemporaryFolder(const QString& systemTemp);

} // namespace tessaline
