/*
 * Asks the open dialog for JPEG files and turns its answer into paths. It then drops missing names
 * that are not valid text and appends the rest to the list in order. Finally it reports the count
 * on the progress bar, shows one box for the dropped names, and remembers the first file's folder.
 * A cancelled dialog returns before anything changes.
 */
#include "addchosenfiles.h"

// Qt
#include <QFileInfo>

// Local
#include "common/dialogs.h"
#include "common/paths.h"
#include "common/guardedsteps.h"
#include "addingreport.h"
#include "filelist.h"
#include "join/progressdisplay.h"
#include "nontextnames.h"
#include "openanswer.h"

namespace tessaline {

void AddChosenFiles(Dialogs& dialogs, FileList& files, ProgressDisplay& progress, const QString& location,
                    const QString& lastFolder, const RememberText& remember)
{
    GuardedSteps steps(dialogs, location);
    QString answer;
    steps.run(100, [&] {
        answer = dialogs.askOpenFiles(QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"),
                                      QStringLiteral("JPG/JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|"), lastFolder);
    });
    if (steps.test(102, [&] { return answer.isEmpty(); }))
        return;
    QStringList paths;
    steps.run(104, [&] { paths = PathsFromOpenAnswer(answer); });
    // The dialog shows a name that is no text with replacement characters, which name no file.
    NonTextNames nonText;
    // A path is removed only when it is missing and its name is not text; a missing path with a
    // text name stays and is appended like any other.
    paths.removeIf([&](const QString& path) { return !FileExists(path) && nonText.addIfNotText(path); });
    steps.run(106, [&] {
        for (const QString& path : paths)
            files.append(path);
    });
    // Counts the paths left after filtering, so "0 files added." is shown when every chosen name
    // was dropped.
    progress.setText(AddedText(int(paths.size())));
    if (!nonText.isEmpty())
        dialogs.showMessage(nonText.message());
    // Filtering can empty the list, so the folder is only remembered when a path remains.
    if (!paths.isEmpty())
        remember(SettingKey::LastFolder, QFileInfo(paths.first()).absolutePath());
}

} // namespace tessaline
