#pragma once

// Qt
#include <QByteArray>
#include <QString>

namespace tessaline {

// The job's own folder in the temporary folder, made new for each job (mode 0700, a random name)
// and held open from then on. The temporary folder's path is followed once, when it is opened;
// every file the job makes or removes afterwards goes through the open folders, never a path
// again, so a link in the path that someone re-points during the join redirects nothing.
class JobFolder
{
public:
    JobFolder() = default;
    ~JobFolder();
    JobFolder(const JobFolder&) = delete;
    JobFolder& operator=(const JobFolder&) = delete;

    // Opens the temporary folder, removes what jobs of killed programs left there and makes the
    // job's folder, locked while the job runs. perUserDefault: temporaryFolder is the per-user
    // default in the system's temporary folder, made when missing; when another user made it first
    // the job's folder goes straight into the system's temporary folder instead. Throws StepFailure.
    void make(const QString& temporaryFolder, bool perUserDefault);
    // For messages and the command's text only; empty while there is no folder.
    const QString& path() const { return m_path; }
    // The open folder: the tool's working folder.
    int descriptor() const { return m_folder; }

    // Who may use a file the job writes: the job alone, the job running it, or everyone the umask
    // lets (the joined picture, which keeps its mode when it moves to the output folder).
    enum class FileMode { Private = 0600, Executable = 0700, Shared = 0666 };
    // Writes a new file of this name, checking every write and the close. Throws StepFailure
    // naming the file and the reason.
    void writeFile(const QString& name, const QByteArray& bytes, FileMode mode) const;
    // Removes the folder and everything in it; failures are ignored.
    void remove();

private:
    int m_parent = -1;
    int m_folder = -1;
    QByteArray m_name;
    QString m_path;
};

} // namespace tessaline
