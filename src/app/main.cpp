// C++
#include <csignal>

// Qt
#include <QApplication>
#include <QElapsedTimer>
#include <QProcessEnvironment>

// Local
#include "common/apptitle.h"
#include "common/terminationsignals.h"
#include "common/timeofdayrandom.h"
#include "form1.h"
#include "program/programcore.h"
#include "qtdesktop.h"
#include "qtdialogs.h"
#include "startupprobe.h"

int main(int argc, char* argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QLatin1String(kProductName));

    QtDialogs dialogs;
    QtDesktop desktop;
    TimeOfDayRandom random;
    ProgramCore core(dialogs, desktop, JoinEnvironment::FromVariables(QProcessEnvironment::systemEnvironment()));
    Form1 form(core, dialogs, desktop, random);
    dialogs.setParentWindow(&form);
    form.Form_Load();
    ReportWhenShown(form, sinceMain);
    form.show();
    // Asked to end (a logout, kill, Ctrl+C): the window closes as if the user closed it, which
    // stops a running join and removes what it wrote, and every open box goes with the program.
    TerminationSignals endRequests({SIGTERM, SIGINT, SIGHUP});
    QObject::connect(&endRequests, &TerminationSignals::received, &form, [&form] {
        form.close();
        QCoreApplication::quit();
    });
    return QApplication::exec();
}
