// Qt
#include <QApplication>
#include <QElapsedTimer>
#include <QProcessEnvironment>

// Local
#include "common/apptitle.h"
#include "common/timeofdayrandom.h"
#include "form1.h"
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
    Form1 form(dialogs, desktop, random, JoinEnvironment::FromVariables(QProcessEnvironment::systemEnvironment()));
    dialogs.setParentWindow(&form);
    form.Form_Load();
    ReportWhenShown(form, sinceMain);
    form.show();
    return QApplication::exec();
}
