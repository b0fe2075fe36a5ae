#pragma once

// C++
#include <optional>

// Qt
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

// Local
#include "joinenvironment.h"
#include "joinoptions.h"

class Dialogs;
class GuardedSteps;
class ImageToolFiles;
class InputStaging;
class PendingOutput;
class ToolRunner;
class ToolCommand;
class FileList;
class JoinOptionSource;
class PictureSurface;
class ProgressDisplay;
class WindowPointer;

// What the join job works with: the window supplies all of it, tests and benchmarks their own.
struct JoinJobPorts
{
    const JoinOptionSource& options;
    const FileList& files;
    ProgressDisplay& progress;
    WindowPointer& pointer;
    Dialogs& dialogs;
    PictureSurface& picture;
};

// JPEG stores each side of a picture in 16 bits, and libjpeg refuses sides above this.
inline constexpr int kMaxJpegSide = 65500;

// What the image tool holds at most for each pixel of the joined picture: the pictures as read and
// the joined one, each at 8 bytes a pixel.
inline constexpr qint64 kToolBytesPerPixel = 16;

// The join job behind "Start Joining": checks the list and the output folder, picks a free
// "joined" name, writes the image tool into a folder of the job's own, builds one command that
// appends the first picture of every listed file in order, upright and in sRGB, runs it with
// progress, moves the result to the free name, removes the job's folder and reports.
class JoinJob
{
public:
    // location names the caller in the error box, as in OperationLocation("Form1", "PushButton2_Click").
    JoinJob(JoinJobPorts ports, JoinEnvironment environment, QString location);

    void run();
    // Ends the running job at once, for a program that is about to end: the tool is stopped, and
    // its files and the unfinished picture are removed. Does nothing when no job runs.
    void abandon();

    bool inProgress() const { return m_inProgress; }
    // The JPEG quality of the last job's command.
    int quality() const { return m_quality; }
    // The last job's command as text, and the output path it chose.
    const QString& lastCommandLine() const { return m_lastCommandLine; }
    const QString& lastOutputPath() const { return m_lastOutputPath; }

private:
    // One listed file as the job found it.
    struct Input
    {
        QString path;
        // What the tool is handed to read it.
        QString argument;
        // The pixel size stored in the file; invalid when it could not be loaded.
        QSize storedSize;
        // Viewers show it turned a quarter.
        bool turned = false;
        bool jpeg = false;

        QSize uprightSize() const { return turned ? storedSize.transposed() : storedSize; }
    };

    void join(GuardedSteps& steps);
    QString buildAndRunCommand(GuardedSteps& steps, const ImageToolFiles& toolFiles, const QString& output,
                               const QString& firstCandidate);
    QString freeOutputPath(GuardedSteps& steps, QString path) const;
    void addFiles(GuardedSteps& steps, InputStaging& staging);
    void takeQualityFrom(GuardedSteps& steps, bool loaded, const QString& file);
    void addJoin(ToolCommand& command, Orientation orientation, std::optional<int> reducePercent) const;
    QSize joinedSize(Orientation orientation, std::optional<int> reducePercent) const;
    QString runTool(const ToolCommand& command, const InputStaging& staging, const ImageToolFiles& toolFiles,
                    const QString& firstCandidate, QSize joined);

    JoinJobPorts m_ports;
    JoinEnvironment m_environment;
    QString m_location;
    bool m_inProgress = false;
    int m_quality = 0;
    int m_lastEstimate = 0;
    QList<Input> m_inputs;
    // Listed JPEG files whose data ends before their end marker, for the closing message.
    QStringList m_cutShortFiles;
    QString m_lastCommandLine;
    QString m_lastOutputPath;
    // What abandon() has to clean up while the job runs.
    ImageToolFiles* m_toolFiles = nullptr;
    PendingOutput* m_pendingOutput = nullptr;
    const ToolRunner* m_runner = nullptr;
};
