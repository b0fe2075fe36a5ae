// Qt
#include <QApplication>
#include <QElapsedTimer>
#include <QProcessEnvironment>

// Local
#include "cli/commandline.h"
#include "common/apptitle.h"
#include "common/terminationsignals.h"
#include "common/timeofdayrandom.h"
#include "form1.h"
#include "instance/instancesocket.h"
#include "openwith.h"
#include "program/programcore.h"
#include "qtdesktop.h"
#include "qtdialogs.h"
#include "startupprobe.h"

using namespace tessaline;

namespace {
// How long a later start waits for the running window to take its files before it opens its own.
constexpr int kHandOverTimeoutMs = 5000;

void NameApplication()
{
    QCoreApplication::setApplicationName(QLatin1String(kProductName));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSALINE_VERSION));
}
}

int main(int argc, char* argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    // The command line needs no display, so it never makes a QApplication.
    if (WantsCommandLine(argc, argv)) {
        QCoreApplication application(argc, argv);
        NameApplication();
        return RunCommandLine(QCoreApplication::arguments());
    }
    QApplication application(argc, argv);
    NameApplication();
    const QStringList paths = OpenWithPaths(QCoreApplication::arguments());
    // The environment is read once here and handed down.
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString socketPath = InstanceSocketPath(environment);
    if (!paths.isEmpty()) {
        if (const std::optional<int> handedOver = OpenInRunningWindow(socketPath, paths, kHandOverTimeoutMs))
            return *handedOver;
    }

    QtDialogs dialogs;
    QtDesktop desktop;
    TimeOfDayRandom random;
    ProgramCore core(dialogs, desktop, JoinEnvironment::FromVariables(environment));
    Form1 form(core, dialogs, desktop, random);
    dialogs.setParentWindow(&form);
    form.Form_Load();
    ReportWhenShown(form, sinceMain);
    form.show();
    InstanceServer instance(socketPath, OpenInWindow(form));
    instance.listen();
    QObject::connect(&application, &QGuiApplication::lastWindowClosed, &instance, &InstanceServer::close);
    if (!paths.isEmpty())
        form.addOpenedWith(paths);
    // Asked to end (a logout, kill, Ctrl+C): the window closes as if the user closed it, which
    // stops a running join and removes what it wrote, and every open box goes with the program.
    TerminationSignals endRequests;
    QObject::connect(&endRequests, &TerminationSignals::received, &form, [&form] {
        form.close();
        QCoreApplication::quit();
    });
    return QApplication::exec();
}
