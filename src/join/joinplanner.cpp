#include "joinplanner.h"

// Qt
#include <QDir>
#include <QFileInfo>

// Local
#include "common/guardedsteps.h"
#include "common/paths.h"
#include "common/stoptoken.h"
#include "joinenvironment.h"
#include "joinquality.h"
#include "joinrefusals.h"
#include "losslessplan.h"
#include "outputformat.h"
#include "pagesplit.h"
#include "pendingoutput.h"
#include "progressdisplay.h"

namespace tessaline {

QString OutputFolderOf(const JoinRequest& request)
{
    return request.outputPath.isEmpty() ? ExpandHome(request.options.outputFolder, QDir::homePath())
                                        : QFileInfo(request.outputPath).absolutePath();
}

namespace {
// "joined.jpg", "joined.png", ...
QString OutputName(OutputFormat format)
{
    return QStringLiteral("joined.") + FormatExtension(format);
}

// The tool reads "name:..." in a relative path as a format prefix; it gets absolute paths only.
QString AbsoluteFolder(const QString& folder)
{
    return QFileInfo(folder).absoluteFilePath();
}

// One request planned, step by numbered step. Callers without steps of their own get steps whose
// boxes go nowhere: the step that failed is passed over as the job's would be.
class Planner
{
public:
    Planner(const JoinRequest& request, const JoinEnvironment& environment, const PlanningPorts& ports)
        : m_request(request)
        , m_environment(environment)
        , m_ports(ports)
        , m_silentSteps([](const QString&) {}, QString())
        , m_steps(ports.steps ? *ports.steps : m_silentSteps)
    {
    }

    PlannedJoin plan();

private:
    std::optional<JoinOutcome> refusalBeforeMeasuring(const QString& nonRegular);
    QString firstCandidate();
    // The first name of the sequence from path that is not taken.
    QString freeOutputPath(QString path, const std::function<bool(const QString&)>& taken = EntryExists);
    // Names the plan's pages: from the first base name at which none is taken, or from the exact
    // name asked for, refused when one of them is taken.
    void namePages(PlannedJoin& planned, const QList<MeasuredInput>& inputs);
    std::optional<JoinOutcome> refusalOfName(const QString& output) const;
    // False when stopped.
    bool measure(QList<MeasuredInput>& inputs);
    void takeQualityFrom(const MeasuredInput& input);
    bool stopped() const { return m_ports.stop && m_ports.stop->requested(); }

    const JoinRequest& m_request;
    const JoinEnvironment& m_environment;
    const PlanningPorts& m_ports;
    GuardedSteps m_silentSteps;
    GuardedSteps& m_steps;
    // Smart-Detect's quality so far; none while no picture told one.
    std::optional<int> m_quality;
};

PlannedJoin Planner::plan()
{
    PlannedJoin planned;
    // A named pipe or a device can block for good when opened: nothing is read of such a list.
    const QString nonRegular = NonRegularEntriesRefusal(m_request.files);
    planned.refusal = refusalBeforeMeasuring(nonRegular);
    const bool mayMeasure = !m_request.files.isEmpty() && nonRegular.isEmpty();
    if ((planned.refusal && !m_ports.planRefusedJoins) || !mayMeasure)
        return planned;
    planned.firstCandidate = firstCandidate();
    QString output = m_request.outputPath.isEmpty() ? freeOutputPath(planned.firstCandidate) : planned.firstCandidate;
    m_steps.run(126, [&] { output = NormalizePath(output); });
    if (!planned.refusal)
        planned.refusal = refusalOfName(output);
    if (planned.refusal && !m_ports.planRefusedJoins)
        return planned;

    QList<MeasuredInput> inputs;
    if (!measure(inputs)) {
        planned.refusal = JoinOutcome::stopped();
        return planned;
    }
    // Overlaps take pixels, which the planner lays out after they are cropped away.
    QList<SeamTrim> seams;
    if (m_request.options.trimOverlap) {
        const OverlapTrims trims = FindOverlaps(inputs, m_request.options.orientation, m_ports.stop, m_ports.seams);
        if (stopped()) {
            planned.refusal = JoinOutcome::stopped();
            return planned;
        }
        for (qsizetype i = 0; i < inputs.size(); ++i)
            inputs[i].crop = trims.crops.at(i);
        seams = trims.seams;
    }
    if (m_ports.progress)
        m_steps.run(190, [&] { m_ports.progress->setText(JoiningProgressText()); });
    m_steps.run(196, [&] { planned.plan = PlanJoin(inputs, m_request.options, QualityToWrite(m_quality, m_request.options), output, m_ports.toolPath); });
    if (!planned.plan) {
        planned.refusal = JoinOutcome::failed(kCouldNotJoin);
        return planned;
    }
    if (!planned.plan->pages.isEmpty())
        namePages(planned, inputs);
    planned.plan->seams = seams;
    // The blocks of the photos decide the engine: copied where they line up, else the tool's.
    planned.plan->losslessRefusal = LosslessRefusal(*planned.plan);
    if (planned.plan->losslessRefusal.isEmpty())
        planned.plan->engine = JoinEngineKind::Lossless;
    if (planned.refusal)
        return planned;
    // Each input as it was measured: an entry swapped for a named pipe after the list was checked
    // is refused here.
    QString refusal = MissingFilesRefusal(planned.plan->inputs);
    if (refusal.isEmpty()) {
        const MachineCapacity capacity = CapacityFor(m_environment);
        // A lossless join holds its blocks in memory alone; one that does not fit goes to the
        // tool, which can put pixels on disk.
        if (planned.plan->engine == JoinEngineKind::Lossless) {
            planned.plan->losslessRefusal = LosslessMemoryRefusal(*planned.plan, capacity.memoryBytes);
            if (!planned.plan->losslessRefusal.isEmpty())
                planned.plan->engine = JoinEngineKind::ImageTool;
        }
        refusal = PlanRefusal(*planned.plan, capacity, m_environment.temporaryFolder);
    }
    if (refusal.isEmpty() && m_request.options.lossless == LosslessMode::Only && !planned.plan->losslessRefusal.isEmpty())
        refusal = QStringLiteral("The pictures cannot be joined losslessly: ") + planned.plan->losslessRefusal + QLatin1Char('.');
    if (!refusal.isEmpty()) {
        planned.refusal = JoinOutcome::refused(refusal);
        planned.refusal->splitLength = SplitLengthOffered(*planned.plan);
    }
    return planned;
}

void Planner::namePages(PlannedJoin& planned, const QList<MeasuredInput>& inputs)
{
    const qsizetype count = planned.plan->pages.size();
    if (!m_request.outputPath.isEmpty()) {
        if (!planned.refusal) {
            const QString taken = TakenOutputRefusal(planned.plan->pages);
            if (!taken.isEmpty())
                planned.refusal = JoinOutcome::refused(taken);
        }
        return;
    }
    const auto anyPageTaken = [count](const QString& base) {
        for (qsizetype page = 1; page <= count; ++page) {
            if (EntryExists(PagePath(base, int(page))))
                return true;
        }
        return false;
    };
    const QString base = freeOutputPath(planned.firstCandidate, anyPageTaken);
    if (base != planned.plan->outputPath)
        planned.plan = PlanJoin(inputs, m_request.options, planned.plan->quality, base, m_ports.toolPath);
    if (!planned.refusal && !NameFitsFolder(planned.plan->pages.last().outputPath))
        planned.refusal = JoinOutcome::refused(NoFreeNameRefusal(QFileInfo(base).absolutePath()));
}

std::optional<JoinOutcome> Planner::refusalBeforeMeasuring(const QString& nonRegular)
{
    if (m_steps.test(104, [&] { return m_request.files.isEmpty(); }))
        return JoinOutcome::refused(kNoFilesAdded, 214);
    if (m_steps.test(106, [&] { return !FolderExists(OutputFolderOf(m_request)); }))
        return JoinOutcome::refused(kFolderDoesNotExist, 212);
    for (const QString& refusal : {OutputNameRefusal(m_request.outputPath, m_request.options.format),
                                   TakenOutputRefusal(m_request.outputPath), LosslessLimitRefusal(m_request.options),
                                   nonRegular}) {
        if (!refusal.isEmpty())
            return JoinOutcome::refused(refusal);
    }
    return std::nullopt;
}

QString Planner::firstCandidate()
{
    QString candidate;
    if (!m_request.outputPath.isEmpty())
        candidate = NormalizePath(QFileInfo(m_request.outputPath).absoluteFilePath());
    else if (m_steps.test(110, [&] { return m_request.options.outputMode == OutputMode::ThisFolder; }))
        m_steps.run(112, [&] {
            candidate = NormalizePath(AbsoluteFolder(OutputFolderOf(m_request)) + NativeSeparator() + OutputName(m_request.options.format));
        });
    else
        m_steps.run(116, [&] {
            candidate = NormalizePath(AbsoluteFolder(FolderOf(m_request.files.first())) + NativeSeparator() + OutputName(m_request.options.format));
        });
    return candidate;
}

// "joined.jpg" (or .png, .webp), then joined1.jpg, joined12.jpg, joined123.jpg: each candidate grows from the last.
QString Planner::freeOutputPath(QString path, const std::function<bool(const QString&)>& taken)
{
    int counter = 1;
    while (m_steps.test(120, [&] { return taken(path); })) {
        m_steps.run(122, [&] { path = NextOutputCandidate(path, counter); });
        ++counter;
    }
    return path;
}

// "joined" + counter + ".jpg" (or .png, .webp) grows with each name taken: past the file system's limit no name is left.
std::optional<JoinOutcome> Planner::refusalOfName(const QString& output) const
{
    if (m_request.outputPath.isEmpty() && !NameFitsFolder(output))
        return JoinOutcome::refused(NoFreeNameRefusal(QFileInfo(output).absolutePath()));
    return std::nullopt;
}

bool Planner::measure(QList<MeasuredInput>& inputs)
{
    const qsizetype count = m_request.files.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QString& path = m_request.files.at(i);
        if (m_ports.progress) {
            m_steps.run(162, [&] { m_ports.progress->setValue(double(i + 1) / double(count) * 100.0); });
            m_steps.run(164, [&] { m_ports.progress->setText(QStringLiteral("Processing: ") + FileNameOf(path)); });
        }
        if (stopped())
            return false;
        const MeasuredInput input = m_ports.measure ? m_ports.measure(path) : MeasureInput(path);
        takeQualityFrom(input);
        m_steps.run(186, [&] { inputs << input; });
    }
    return true;
}

void Planner::takeQualityFrom(const MeasuredInput& input)
{
    // The numbered steps the error box reports; the rule itself is QualityAfter's.
    const JoinOptions& options = m_request.options;
    if (m_steps.test(170, [&] { return options.qualityMode == QualityMode::Fixed; })) {
        m_steps.run(172, [&] { m_quality = options.fixedQuality; });
        return;
    }
    if (!m_steps.test(176, [&] { return input.storedSize.isValid(); })) {
        m_steps.run(184, [&] { m_quality = options.fixedQuality; });
        return;
    }
    m_steps.run(178, [&] { m_quality = QualityAfter(m_quality, options, input); });
}
}

MachineCapacity CapacityFor(const JoinEnvironment& environment)
{
    // The job's folder is made inside the temporary folder, which may not exist yet.
    QString folder = environment.temporaryFolder;
    if (!QFileInfo(folder).isDir())
        folder = QFileInfo(folder).absolutePath();
    return environment.machineCapacity(folder);
}

QString JoiningProgressText()
{
    return QStringLiteral("Processing: joining files... ");
}

PlannedJoin PlanRequest(const JoinRequest& request, const JoinEnvironment& environment, const PlanningPorts& ports)
{
    return Planner(request, environment, ports).plan();
}

QSize ReducedJoinSize(const JoinPlan& plan)
{
    JoinOptions options = plan.options;
    options.reduce = true;
    // The size the slider's percentage gives, which a longest side would take the place of.
    options.maxSide = 0;
    return PlanJoin(plan.inputs, options, plan.quality, QString(), QString()).joinedSize;
}

QSize FullJoinSize(const JoinPlan& plan)
{
    JoinOptions options = plan.options;
    options.reduce = false;
    options.maxSide = 0;
    return PlanJoin(plan.inputs, options, plan.quality, QString(), QString()).joinedSize;
}

} // namespace tessaline
