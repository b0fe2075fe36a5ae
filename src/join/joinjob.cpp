#include "joinjob.h"

// C++
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>

// POSIX
#include <sys/stat.h>

// Qt
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

// Local
#include "common/dialogs.h"
#include "common/eventpump.h"
#include "common/guardedsteps.h"
#include "common/paths.h"
#include "common/windowpointer.h"
#include "filelist/filelist.h"
#include "imagetool.h"
#include "inputstaging.h"
#include "joinoptions.h"
#include "jpegquality.h"
#include "pendingoutput.h"
#include "picturemeasure.h"
#include "progressdisplay.h"
#include "reducedread.h"
#include "toolcommand.h"
#include "toolrunner.h"

namespace {
// Points a member at a part of the running job for as long as the part lives.
template <typename Part>
class Attached
{
public:
    Attached(Part*& slot, Part* part)
        : m_slot(slot)
    {
        m_slot = part;
    }
    ~Attached() { m_slot = nullptr; }
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;

private:
    Part*& m_slot;
};

const QString kOutputName = QStringLiteral("joined.jpg");

const QString kCouldNotJoin = QStringLiteral("The pictures could not be joined. ");

// Opening a named pipe or a device for reading can block for good, and a folder is no picture.
QString NonRegularEntriesRefusal(const FileList& files)
{
    QStringList refused;
    for (int i = 1; i <= files.count(); ++i) {
        struct stat info {};
        const QString path = files.text(i);
        // A missing file is not refused here: the tool reports it.
        if (::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode))
            refused << path;
    }
    if (refused.isEmpty())
        return {};
    return kCouldNotJoin + QStringLiteral("These entries are not files that can be read as pictures:\r\n")
        + refused.join(QStringLiteral("\r\n"));
}

// The tool reads each file through a link in the job's folder, and reports a link to a missing
// file as a breach of its security policy; the user is told plainly instead.
QString MissingFilesRefusal(const QStringList& paths)
{
    QStringList missing;
    for (const QString& path : paths) {
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR))
            missing << path;
    }
    if (missing.isEmpty())
        return {};
    missing.removeDuplicates();
    return kCouldNotJoin + QStringLiteral("These files cannot be found:\r\n") + missing.join(QStringLiteral("\r\n"));
}

// The tool reads "name:..." in a relative path as a format prefix; it gets absolute paths only.
QString AbsoluteFolder(const QString& folder)
{
    return QFileInfo(folder).absoluteFilePath();
}

// The tool joins a file that is cut short with grey where its data is missing and says nothing
// about it, so the user learns it here; "Done." stays the first line.
QString DoneText(QStringList cutShortFiles)
{
    const QString done = QStringLiteral("Done.");
    if (cutShortFiles.isEmpty())
        return done;
    cutShortFiles.removeDuplicates();
    return done + QStringLiteral("\r\n\r\nThese files are damaged: their picture data ends too soon, so their part of "
                                 "the joined picture is partly grey.\r\n")
        + cutShortFiles.join(QStringLiteral("\r\n"));
}

QString FailureText(const ToolRunResult& result)
{
    QString reason;
    if (result.killedBySystem)
        reason = QStringLiteral("The system stopped the image tool: there was not enough memory for this join.");
    else if (result.crashed)
        reason = QStringLiteral("The image tool crashed.");
    else if (result.exitCode == 0)
        reason = QStringLiteral("The image tool wrote no picture.");
    else if (IsLaunchFailureCode(result.exitCode))
        reason = QStringLiteral("The image tool could not be started (error 0x%1).").arg(unsigned(result.exitCode), 0, 16);
    else
        reason = QStringLiteral("The image tool ended with exit code %1.").arg(result.exitCode);
    QString text = kCouldNotJoin + reason;
    if (!result.errorText.isEmpty())
        text += QStringLiteral("\r\n\r\n") + result.errorText;
    return text;
}

QString MiB(qint64 bytes)
{
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024)) + QStringLiteral(" MiB");
}

QString SizeRefusal(QSize joined)
{
    if (joined.width() <= kMaxJpegSide && joined.height() <= kMaxJpegSide)
        return {};
    return QStringLiteral("The joined picture would be %1 x %2 pixels, but a JPEG picture can be at most %3 pixels "
                          "wide and %3 pixels high. Join fewer pictures, or choose a reduced size.")
        .arg(joined.width())
        .arg(joined.height())
        .arg(kMaxJpegSide);
}

// Pixels that do not fit in memory go to the job's folder; a join that fits neither cannot finish.
QString MemoryRefusal(QSize joined, const MachineCapacity& capacity, const QString& folder)
{
    const qint64 need = kToolBytesPerPixel * joined.width() * joined.height();
    if (need <= capacity.memoryBytes || need <= capacity.diskBytes)
        return {};
    return QStringLiteral("The joined picture of %1 x %2 pixels needs about %3 while it is made, but the image tool "
                          "can have only %4 of memory and the temporary folder %5 has only %6 free. Close other "
                          "programs or free space there, join fewer pictures, or choose a reduced size.")
        .arg(joined.width())
        .arg(joined.height())
        .arg(MiB(need), MiB(capacity.memoryBytes), folder, MiB(capacity.diskBytes));
}
}

JoinJob::JoinJob(JoinJobPorts ports, JoinEnvironment environment, QString location)
    : m_ports(ports)
    , m_environment(std::move(environment))
    , m_location(std::move(location))
{
}

void JoinJob::run()
{
    if (m_inProgress)
        return;
    GuardedSteps steps(m_ports.dialogs, m_location);
    // Each job starts from its own estimates, so one high-quality join does not raise the next.
    steps.run(102, [&] {
        m_inProgress = true;
        m_quality = 0;
    });
    if (steps.test(104, [&] { return m_ports.files.count() == 0; }))
        steps.run(214, [&] { m_ports.dialogs.showMessage(QStringLiteral("No files added.")); });
    else if (steps.test(106, [&] { return !FolderExists(m_ports.options.outputFolder()); }))
        steps.run(212, [&] {
            m_ports.dialogs.showMessage(QStringLiteral("Folder does not exist. Please select another folder."));
        });
    else if (const QString refusal = NonRegularEntriesRefusal(m_ports.files); !refusal.isEmpty())
        steps.run(210, [&] { m_ports.dialogs.showMessage(refusal); });
    else
        join(steps);
    m_inProgress = false;
}

void JoinJob::abandon()
{
    if (m_runner)
        m_runner->stop();
    if (m_pendingOutput)
        m_pendingOutput->discard();
    if (m_toolFiles)
        m_toolFiles->remove();
}

void JoinJob::join(GuardedSteps& steps)
{
    const JoinOptionSource& options = m_ports.options;
    steps.run(108, [&] { m_ports.pointer.setShape(PointerShape::Busy); });
    QString firstCandidate;
    if (steps.test(110, [&] { return options.outputMode() == OutputMode::ThisFolder; }))
        steps.run(112, [&] {
            firstCandidate = NormalizePath(AbsoluteFolder(options.outputFolder()) + NativeSeparator() + kOutputName);
        });
    else
        steps.run(116, [&] {
            firstCandidate = NormalizePath(AbsoluteFolder(FolderOf(m_ports.files.text(1))) + NativeSeparator() + kOutputName);
        });
    QString output = freeOutputPath(steps, firstCandidate);
    steps.run(126, [&] { output = NormalizePath(output); });
    m_lastCommandLine.clear();
    m_lastOutputPath = output;

    ImageToolFiles toolFiles(m_environment);
    const Attached toolFilesAttached(m_toolFiles, &toolFiles);
    QString outcome;
    // Without its own folder and files the tool never runs: it would read what others put there.
    if (toolFiles.provision(steps))
        outcome = buildAndRunCommand(steps, toolFiles, output, firstCandidate);
    else
        outcome = kCouldNotJoin + toolFiles.failure();
    steps.run(200, [&] { DeleteFileQuietly(toolFiles.toolPath()); });
    // The configuration and the input links go with the job's folder.
    steps.run(202, [&] { toolFiles.remove(); });
    steps.run(204, [&] { m_ports.pointer.setShape(PointerShape::Default); });
    steps.run(206, [&] { m_ports.progress.setValue(0); });
    steps.run(208, [&] { m_ports.progress.setText(QStringLiteral("Progress Bar")); });
    steps.run(210, [&] { m_ports.dialogs.showMessage(outcome); });
}

QString JoinJob::buildAndRunCommand(GuardedSteps& steps, const ImageToolFiles& toolFiles, const QString& output,
                                    const QString& firstCandidate)
{
    const JoinOptionSource& options = m_ports.options;
    InputStaging staging(toolFiles.folder());
    Orientation orientation = Orientation::Horizontal;
    steps.run(150, [&] { orientation = options.orientation(); });
    addFiles(steps, staging);
    steps.run(190, [&] { m_ports.progress.setText(QStringLiteral("Processing: joining files... ")); });
    std::optional<int> reducePercent;
    if (steps.test(192, [&] { return options.reduce(); }))
        steps.run(194, [&] { reducePercent = options.reducePercent(); });
    ToolCommand command(toolFiles.toolPath());
    steps.run(196, [&] {
        addJoin(command, orientation, reducePercent);
        command.addQualityAndOutput(m_quality, output);
    });
    m_lastCommandLine = command.text();

    QString outcome = kCouldNotJoin;
    steps.run(198, [&] {
        outcome = runTool(command, staging, toolFiles, firstCandidate, joinedSize(orientation, reducePercent));
    });
    return outcome;
}

// "joined.jpg", then joined1.jpg, joined12.jpg, joined123.jpg: each candidate grows from the last.
QString JoinJob::freeOutputPath(GuardedSteps& steps, QString path) const
{
    int counter = 1;
    while (steps.test(120, [&] { return EntryExists(path); })) {
        steps.run(122, [&] { path = NextOutputCandidate(path, counter); });
        ++counter;
    }
    return path;
}

void JoinJob::addFiles(GuardedSteps& steps, InputStaging& staging)
{
    int count = 0;
    steps.run(158, [&] { count = m_ports.files.count(); });
    m_inputs.clear();
    m_lastEstimate = 0;
    m_cutShortFiles.clear();
    for (int i = 1; i <= count; ++i) {
        Input input;
        steps.run(160, [&] { input.path = m_ports.files.text(i); });
        steps.run(162, [&] { m_ports.progress.setValue(double(i) / m_ports.files.count() * 100.0); });
        steps.run(164, [&] { m_ports.progress.setText(QStringLiteral("Processing: ") + FileNameOf(input.path)); });
        steps.run(166, [&] { PumpEvents(); });
        steps.run(168, [&] { m_ports.pointer.setShape(PointerShape::Busy); });
        const bool loaded = LoadPictureInto(m_ports.picture, input.path);
        if (loaded) {
            const QImageReader reader(input.path);
            input.storedSize = m_ports.picture.size();
            input.turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
            input.jpeg = reader.format() == "jpeg";
        }
        if (JpegIsCutShort(input.path))
            m_cutShortFiles << input.path;
        takeQualityFrom(steps, loaded, input.path);
        steps.run(186, [&] {
            input.argument = staging.argumentFor(input.path);
            m_inputs.append(input);
        });
    }
}

void JoinJob::takeQualityFrom(GuardedSteps& steps, bool loaded, const QString& file)
{
    const JoinOptionSource& options = m_ports.options;
    if (steps.test(170, [&] { return options.qualityMode() == QualityMode::Fixed; })) {
        steps.run(172, [&] { m_quality = options.fixedQuality(); });
        return;
    }
    if (!steps.test(176, [&] { return loaded; })) {
        // A file that does not load falls back to the fixed quality; later files can raise it again.
        steps.run(184, [&] { m_quality = options.fixedQuality(); });
        return;
    }
    steps.run(178, [&] { m_lastEstimate = EstimateJpegQuality(m_ports.picture, file); });
    steps.run(180, [&] {
        if (m_lastEstimate > m_quality)
            m_quality = m_lastEstimate;
    });
}

void JoinJob::addJoin(ToolCommand& command, Orientation orientation, std::optional<int> reducePercent) const
{
    if (!reducePercent) {
        command.addOrientation(orientation);
        for (const Input& input : m_inputs)
            command.addInput(input.path, input.argument);
        command.addUprightSrgb();
        return;
    }
    for (const Input& input : m_inputs) {
        const ReducedRead read = input.jpeg ? PlanReducedRead(input.storedSize, input.turned, *reducePercent) : ReducedRead();
        command.addReducedInput(input.path, input.argument, read, *reducePercent);
    }
    command.addAppend(orientation);
}

// Each picture is reduced on its own, so each side is rounded on its own.
QSize JoinJob::joinedSize(Orientation orientation, std::optional<int> reducePercent) const
{
    QSize joined(0, 0);
    for (const Input& input : m_inputs) {
        if (!input.storedSize.isValid())
            continue;
        QSize picture = input.uprightSize();
        if (reducePercent)
            picture = QSize(ReducedSide(picture.width(), *reducePercent), ReducedSide(picture.height(), *reducePercent));
        if (orientation == Orientation::Vertical)
            joined = QSize(std::max(joined.width(), picture.width()), joined.height() + picture.height());
        else
            joined = QSize(joined.width() + picture.width(), std::max(joined.height(), picture.height()));
    }
    return joined;
}

QString JoinJob::runTool(const ToolCommand& command, const InputStaging& staging, const ImageToolFiles& toolFiles,
                         const QString& firstCandidate, QSize joined)
{
    // Only the files this job joins: entries added while it pumps events wait for the next one.
    QStringList paths;
    for (const Input& input : std::as_const(m_inputs))
        paths << input.path;
    QString refusal = MissingFilesRefusal(paths);
    if (refusal.isEmpty())
        refusal = SizeRefusal(joined);
    if (refusal.isEmpty())
        refusal = MemoryRefusal(joined, toolFiles.capacity(), m_environment.temporaryFolder);
    if (!refusal.isEmpty())
        return refusal;
    std::optional<PendingOutput> pending;
    try {
        pending.emplace(FolderOf(firstCandidate));
    } catch (const StepFailure& failure) {
        return kCouldNotJoin + failure.description();
    }
    const Attached pendingAttached(m_pendingOutput, &*pending);
    const ToolRunner runner(toolFiles.toolEnvironment(), toolFiles.folder(), m_environment.toolCycleMs);
    const Attached runnerAttached(m_runner, &runner);
    ToolRunResult result = runner.RunToolAndWait(command.writingTo(pending->path()), m_ports.progress,
                                                 m_ports.progress.text(), m_ports.progress.value(), m_ports.files.count());
    if (result.succeeded() && pending->holdsPicture()) {
        try {
            m_lastOutputPath = pending->moveToFreeName(firstCandidate);
            return DoneText(m_cutShortFiles);
        } catch (const StepFailure& failure) {
            return kCouldNotJoin + failure.description();
        }
    }
    result.errorText = staging.withOriginalNames(result.errorText).replace(pending->path(), m_lastOutputPath);
    return FailureText(result);
}
