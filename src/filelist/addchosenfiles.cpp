#include "addchosenfiles.h"

// Local
#include "common/dialogs.h"
#include "common/guardedsteps.h"
#include "filelist.h"
#include "openanswer.h"

void AddChosenFiles(Dialogs& dialogs, FileList& files, const QString& location)
{
    GuardedSteps steps(dialogs, location);
    QString answer;
    steps.run(100, [&] {
        answer = dialogs.askOpenFiles(QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"),
                                      QStringLiteral("JPG/JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|"));
    });
    if (OpenAnswerTooLong(answer)) {
        dialogs.showMessage(QStringLiteral("You've selected too many files to add.\r\rPlease try adding via the "
                                           "\"Add All\" button."));
        return;
    }
    if (steps.test(102, [&] { return answer.isEmpty(); }))
        return;
    QStringList paths;
    steps.run(104, [&] { paths = PathsFromOpenAnswer(answer); });
    steps.run(106, [&] {
        for (const QString& path : paths)
            files.append(path);
    });
}
