#include "joincommand.h"

// C++
#include <cstdio>

// Qt
#include <QCoreApplication>
#include <QDir>
#include <QThreadPool>

// Local
#include "common/busystate.h"
#include "common/guardedsteps.h"
#include "common/stoptoken.h"
#include "common/paths.h"
#include "common/terminationsignals.h"
#include "filelist/addfoldertree.h"
#include "filelist/nontextnames.h"
#include "filelist/scanoutput.h"
#include "join/inputstaging.h"
#include "join/joinjob.h"
#include "join/joinplanner.h"
#include "join/joinquality.h"
#include "join/linebusyness.h"
#include "join/losslessplan.h"
#include "pathlistfile.h"
#include "preview/sizeestimate.h"
#include "stderrdialogs.h"
#include "terminalprogress.h"

namespace tessaline {

namespace {
constexpr int kWritten = 0;
constexpr int kNotWritten = 1;

void WriteToStandardOutput(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
}

// The files in join order: a folder adds its tree as a drop does, any other path is kept as it is,
// so that a missing file is named by the job's refusal. Names that are not valid text are left
// out and told as a drop tells them, before the join.
QStringList FilesToJoin(const QStringList& paths, Dialogs& dialogs)
{
    QStringList files;
    // The scan runs here, on the only thread: nothing waits for it.
    ScanOutput output([&](const ScanBatch& batch) {
        files << batch.paths;
        // A tree's scan tells only its failed steps.
        for (const ScanTelling& telling : batch.tellings)
            dialogs.showError(telling.text);
    });
    const StopToken never;
    NonTextNames nonText;
    for (const QString& path : paths) {
        if (FolderExists(path)) {
            AddFolderTree(path, {QStringLiteral("*.*")}, output, never, nonText);
            output.finish();
        } else if (FileExists(path) || !nonText.addIfNotText(path)) {
            files << NormalizePath(path);
        }
    }
    if (!nonText.isEmpty())
        dialogs.showMessage(nonText.message());
    return files;
}

// The refusal, and for a picture too long for JPEG how to write it in pages.
void WriteRefusal(const JoinOutcome& refusal)
{
    WriteToStandardError(refusal.message);
    if (refusal.splitLength)
        WriteToStandardError(QStringLiteral("Cut it into pages with --split %1.").arg(*refusal.splitLength));
}

QString GeometryText(QRect rect)
{
    return QStringLiteral("%1x%2+%3+%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

int DryRun(const JoinRequest& request, const JoinEnvironment& environment)
{
    // The files are opened as the job opens them: the pages' cuts are chosen from their pixels.
    InputStaging staging;
    PlanningPorts ports;
    ports.toolPath = environment.toolSource;
    ports.measure = [&staging](const QString& path) { return MeasureInput(staging.open(path)); };
    PlannedJoin planned = PlanRequest(request, environment, ports);
    const StopToken never;
    if (!planned.refusal && !planned.plan->pages.isEmpty())
        CutAtQuietLines(*planned.plan, staging, CapacityFor(environment).memoryBytes, never);
    if (planned.refusal) {
        WriteRefusal(*planned.refusal);
        return kNotWritten;
    }
    const JoinPlan& plan = *planned.plan;
    for (const MeasuredInput& input : plan.inputs)
        WriteToStandardOutput(input.path);
    const QSize size = plan.joinedSize;
    WriteToStandardOutput(QStringLiteral("size: %1x%2").arg(size.width()).arg(size.height()));
    // An arranged join also says where each picture lands, in join order.
    if (plan.arranged) {
        for (const QRect& place : plan.places)
            WriteToStandardOutput(QStringLiteral("place: ") + GeometryText(place));
        for (const PlannedCaption& caption : plan.captions)
            WriteToStandardOutput(QStringLiteral("caption: ") + GeometryText(caption.band) + QLatin1Char(' ') + caption.text);
    }
    // With overlaps trimmed, what each picture keeps and what each seam left out.
    if (plan.options.trimOverlap) {
        for (const MeasuredInput& input : plan.inputs) {
            const QRect crop = input.crop.value_or(QRect(QPoint(0, 0), input.uprightSize()));
            WriteToStandardOutput(QStringLiteral("crop: %1x%2+%3+%4").arg(crop.width()).arg(crop.height()).arg(crop.x()).arg(crop.y()));
        }
        for (qsizetype i = 0; i < plan.seams.size(); ++i)
            WriteToStandardOutput(QStringLiteral("overlap: ") + SeamText(plan.seams.at(i), plan.inputs.at(i).path, plan.inputs.at(i + 1).path));
    }
    // Each page where it is cut from the joined picture, and its file.
    for (const PlannedPage& page : plan.pages)
        WriteToStandardOutput(QStringLiteral("page: ") + GeometryText(page.rect) + QLatin1Char(' ') + page.outputPath);
    if (plan.options.maxSide > 0) {
        const QSize full = FullJoinSize(plan);
        WriteToStandardOutput(QStringLiteral("max-side: %1, ").arg(plan.options.maxSide)
                              + (plan.reduction ? QStringLiteral("scaled from %1x%2").arg(full.width()).arg(full.height())
                                                : QStringLiteral("not scaled")));
    }
    // A join saved as JPEG prints what it always printed; another format says itself first.
    const OutputFormat format = plan.options.format;
    if (format != OutputFormat::Jpeg)
        WriteToStandardOutput(QStringLiteral("format: ") + FormatName(format));
    // "quality: 85", and why Smart-Detect kept the fixed quality when it did; a lossless format has none.
    const QString reason = FixedQualityReason(plan);
    if (!IsLosslessFormat(format))
        WriteToStandardOutput(QStringLiteral("quality: %1").arg(plan.quality) + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
    // The tool's search finds the quality a limit leads to when it writes; until then, the estimate's.
    if (plan.options.maxBytes > 0) {
        QThreadPool threads;
        WriteToStandardOutput(QStringLiteral("max-size: %1 bytes, quality about %2")
                                  .arg(plan.options.maxBytes)
                                  .arg(EstimateJoinedFile(plan, threads).quality));
    }
    WriteToStandardOutput(EngineLine(plan));
    return kWritten;
}

int Join(const JoinRequest& request, const JoinEnvironment& environment, Dialogs& dialogs)
{
    TerminalProgress progress;
    BusyState busy;
    JoinJob job({progress, busy}, environment);
    TerminationSignals endRequests;
    QObject::connect(&endRequests, &TerminationSignals::received, &job, [&job] { job.stop(); });
    std::optional<JoinOutcome> outcome;
    QObject::connect(&job, &JoinJob::finished, &job, [&outcome](const JoinOutcome& ended) {
        outcome = ended;
        QCoreApplication::quit();
    });
    if (!job.start(request, OperationLocation(QStringLiteral("CommandLine"), QStringLiteral("Join"))))
        return kNotWritten;
    QCoreApplication::exec();
    progress.endLine();
    if (!outcome)
        return kNotWritten;
    for (const QString& box : outcome->errorBoxes)
        dialogs.showError(box);
    WriteRefusal(*outcome);
    if (outcome->status != JoinOutcome::Status::Done)
        return kNotWritten;
    WriteToStandardError(EngineLine(*outcome->plan));
    if (outcome->limitedQuality)
        WriteToStandardError(QStringLiteral("quality: %1, within %2 bytes").arg(*outcome->limitedQuality).arg(outcome->plan->options.maxBytes));
    // Every page's path, one a line, for a script to take.
    for (const QString& written : outcome->pagePaths.isEmpty() ? QStringList{outcome->outputPath} : outcome->pagePaths)
        WriteToStandardOutput(written);
    return kWritten;
}
}

int RunJoinCommand(const CommandLineRequest& request, const JoinEnvironment& environment)
{
    StderrDialogs dialogs;
    QStringList paths = request.paths;
    if (!request.listFile.isEmpty()) {
        const Expected<PathList> listed = ReadPathListFile(request.listFile, request.nulSeparated, QDir::currentPath());
        if (!listed) {
            WriteToStandardError(listed.failure().message);
            return kNotWritten;
        }
        if (!listed->notice.isEmpty())
            WriteToStandardError(listed->notice);
        paths << listed->paths;
    }
    const JoinRequest join{FilesToJoin(paths, dialogs), request.options, request.outputPath};
    return request.dryRun ? DryRun(join, environment) : Join(join, environment, dialogs);
}

} // namespace tessaline
