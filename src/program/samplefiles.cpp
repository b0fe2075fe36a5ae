/*
 * Lists the sample pictures beside the program and adds them to a file list. BuildSampleList
 * stores the path of every file in the folder, joined by '|' and scrambled, under the Snapshot
 * setting. presentSamples reverses that and keeps only paths that exist, falling back to the same
 * name in this folder. LoadSampleFiles appends the samples not yet listed, reports the count on
 * the progress bar, then offers to open the folder through the desktop.
 */
#include "samplefiles.h"

// Qt
#include <QStringList>

// Local
#include "common/desktop.h"
#include "common/dialogs.h"
#include "common/paths.h"
#include "common/scramble.h"
#include "filelist/addingreport.h"
#include "filelist/filelist.h"
#include "filelist/filelisting.h"
#include "join/progressdisplay.h"
#include "settingsstore.h"

namespace tessaline {

namespace {
const QString kFolderQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so that you can view them "
    "before working with them)?");

const StoredSetting& SnapshotSetting()
{
    return SettingFor(SettingKey::Snapshot);
}
}

SampleFiles::SampleFiles(QString programFolder, SettingsStore& settings, Dialogs& dialogs, Desktop& desktop)
    : m_programFolder(std::move(programFolder))
    , m_settings(settings)
    , m_dialogs(dialogs)
    , m_desktop(desktop)
{
}

QString SampleFiles::folder() const
{
    // Ends with a separator, so a file name is appended directly to make a path.
    return m_programFolder + NativeSeparator() + QStringLiteral("Samples") + NativeSeparator();
}

bool SampleFiles::listIsMissing() const
{
    return m_settings.readText(SnapshotSetting()).isEmpty();
}

void SampleFiles::BuildSampleList()
{
    QStringList paths;
    for (const QString& name : ListFilesInFolder(folder(), QStringLiteral("*.*")))
        paths << folder() + name;
    m_settings.writeText(SnapshotSetting(),
                         ScrambleText(paths.join(QLatin1Char('|')), QLatin1String(kSampleKey)));
}

QStringList SampleFiles::presentSamples() const
{
    // Unscrambled with the same key it was stored with. Empty parts are skipped, so an empty store
    // yields no paths.
    const QString stored = UnscrambleText(m_settings.readText(SnapshotSetting()), QLatin1String(kSampleKey));
    QStringList present;
    for (const QString& path : stored.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // A list stored by an earlier install (a build tree since removed) names the same samples
        // where this program keeps them.
        const QString sample = FileExists(path) ? path : folder() + FileNameOf(path);
        // A sample is kept only if its path or the fallback exists; otherwise it is skipped
        // without notice.
        if (FileExists(sample))
            present << sample;
    }
    return present;
}

void SampleFiles::LoadSampleFiles(FileList& list, ProgressDisplay& progress)
{
    const QStringList samples = presentSamples();
    if (samples.isEmpty()) {
        const QString none = QStringLiteral("No sample files added: there are none in %1").arg(folder());
        // Shown both on the bar and in a dialog.
        progress.setText(none);
        m_dialogs.showMessage(none);
        return;
    }
    int added = 0;
    for (const QString& path : samples) {
        if (!list.contains(path)) {
            list.append(path);
            ++added;
        }
    }
    // The count covers only paths newly appended; zero means every present sample was already
    // listed.
    progress.setText(added > 0 ? AddedText(added)
                               : QStringLiteral("No sample files added: they are in the list already."));
    // Without a file manager the user would wait for a window that never comes.
    if (m_dialogs.askYesNo(kFolderQuestion) && !m_desktop.openFolder(folder()))
        m_dialogs.showMessage(QStringLiteral("The folder could not be opened: no program to show folders was "
                                             "found.\r\rThe sample pictures are in %1")
                                  .arg(folder()));
}

} // namespace tessaline
