#pragma once

// C++
#include <functional>

// Qt
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

// Local
#include "jobfolder.h"
#include "joinenvironment.h"

namespace tessaline {

class GuardedSteps;

// The most pixels a side of a picture the tool holds may have, as its configuration says: JPEG's limit.
inline constexpr int kToolSideLimit = 65500;

// The image tool and its configuration, written for each job into a fresh folder of the job's own
// inside the temporary folder and removed with it after the run. Nobody else can have placed or
// changed anything in that folder, and no two jobs share it.
class ImageToolFiles
{
public:
    explicit ImageToolFiles(JoinEnvironment environment);

    // Makes the job's folder, locked while the job runs, and writes the tool and its configuration
    // into it, after removing the folders that jobs of killed programs left in the temporary folder.
    // Numbered steps 128 to 138. False when any of that failed; failure() then says why, and the
    // tool must not run.
    // sideLimit: the most pixels a side of any picture the tool holds may have; a joined picture
    // cut into pages may pass JPEG's limit along its length.
    bool provision(GuardedSteps& steps, int sideLimit = kToolSideLimit);
    const QString& failure() const { return m_failure; }
    // What the machine could give the job when its configuration was written.
    const MachineCapacity& capacity() const { return m_capacity; }

    // The job's folder, and the files in it; all empty while there is no folder. The paths are
    // for messages and the command's text: the job reaches the folder through jobFolder().
    const QString& folder() const { return m_folder.path(); }
    const JobFolder& jobFolder() const { return m_folder; }
    QString toolPath() const;
    // What the tool runs with: its working folder is the job's folder.
    QProcessEnvironment toolEnvironment() const;

    // Removes the job's folder and everything in it; failures are ignored.
    void remove();

private:
    void guarded(GuardedSteps& steps, int line, const std::function<void()>& action);

    JoinEnvironment m_environment;
    JobFolder m_folder;
    QString m_failure;
    MachineCapacity m_capacity;
};

// The name the tool runs by in its job's folder, which is its working folder.
inline constexpr char kToolRunName[] = "./convert";

} // namespace tessaline
