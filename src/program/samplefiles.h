#pragma once

// Qt
#include <QString>
#include <QStringList>

namespace tessaline {

class Desktop;
class Dialogs;
class FileList;
class ProgressDisplay;
class SettingsStore;

// The sample pictures that come with the program, in the folder Samples beside it. Their paths
// are listed once, on a start at which the store holds no list, and kept scrambled under
// Snapshot; loading reads that stored list, not the folder, so it survives a later change of the
// folder and skips what has gone missing. A stored path whose folder is gone (the list of an
// earlier install) stands for the sample of the same name in this program's folder.
class SampleFiles
{
public:
    SampleFiles(QString programFolder, SettingsStore& settings, Dialogs& dialogs, Desktop& desktop);

    QString folder() const;
    // True while Snapshot is absent or empty: start-up builds the list then.
    bool listIsMissing() const;

    // Stores the scrambled paths of every file in the folder, "|"-separated; the empty text
    // when there is none. Throws StepFailure when a path list is too long to scramble, and then
    // stores nothing.
    void BuildSampleList();
    // Appends each stored sample that exists and is not listed yet (exact comparison) and says on
    // the bar how many, then asks whether to open the folder, also when all were listed already,
    // and opens it on Yes. With no sample to be found it says so, and offers no folder.
    void LoadSampleFiles(FileList& list, ProgressDisplay& progress);

private:
    // The stored samples that are there, in stored order.
    QStringList presentSamples() const;

    QString m_programFolder;
    SettingsStore& m_settings;
    Dialogs& m_dialogs;
    Desktop& m_desktop;
};

} // namespace tessaline
