/*
 * Times start-up: when the environment variable is 1, a filter on the window prints the first
 * paint's time since main and asks the application to quit.
 */
#include "startupprobe.h"

// C++
#include <cstdio>

// Qt
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

namespace tessaline {

namespace {
class FirstPaint : public QObject
{
public:
    // Parented to the window, so it is deleted with it; the timer it refers to must outlive it.
    FirstPaint(QWidget& window, const QElapsedTimer& sinceMain)
        : QObject(&window)
        , m_sinceMain(sinceMain)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_reported) {
            m_reported = true;
            // Nanoseconds to milliseconds: 123456789 ns prints 123.5.
            std::printf("shown_ms: %.1f\n", double(m_sinceMain.nsecsElapsed()) / 1e6);
            std::fflush(stdout);
            // Queued, so quit runs after this paint has finished rather than inside it.
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer& m_sinceMain;
    bool m_reported = false;
};
}

void ReportWhenShown(QWidget& window, const QElapsedTimer& sinceMain)
{
    if (qEnvironmentVariableIntValue("TESSALINE_EXIT_WHEN_SHOWN") == 1)
        new FirstPaint(window, sinceMain);
}

} // namespace tessaline
