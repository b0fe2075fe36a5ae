#pragma once

// C++
#include <optional>

// Qt
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Local
#include "common/guardedsteps.h"
#include "join/joinjob.h"
#include "join/joinoptions.h"
#include "join/picturemeasure.h"
#include "support/enginefixtures.h"
#include "support/joinfakes.h"
#include "support/recordingdialogs.h"

// Everything one join needs, with the temporary folder of the tool in a folder of its own.
struct JoinRig
{
    explicit JoinRig(const QString& outputFolder, int toolCycleMs = 0)
        : environment(JoinEnvironmentIn(temp.path(), toolCycleMs))
    {
        options.options().outputFolder = outputFolder;
        options.options().qualityMode = QualityMode::Fixed;
    }

    // The job runs this script in place of the image tool.
    void useFakeTool(const QByteArray& body)
    {
        environment.toolSource = WriteTestScript(fakeFolder.filePath(QStringLiteral("fake-convert")), body);
    }
    // The job, made with the environment as it stands at the first call.
    JoinJob& job()
    {
        if (!madeJob)
            madeJob.emplace(JoinJobPorts{options, files, progress, pointer, dialogs, picture}, environment, kLocation);
        return *madeJob;
    }
    QStringList tempFiles() const { return EntriesOf(temp.path()); }

    static inline const QString kLocation = OperationLocation(QStringLiteral("Form1"), QStringLiteral("PushButton2_Click"));
    QTemporaryDir temp;
    QTemporaryDir fakeFolder;
    FixedJoinOptions options;
    ListOfPaths files;
    RecordingProgress progress;
    PlainPointer pointer;
    RecordingDialogs dialogs;
    PictureSurface picture;
    JoinEnvironment environment;
    std::optional<JoinJob> madeJob;
};
