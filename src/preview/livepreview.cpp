#include "livepreview.h"

// Qt
#include <QtConcurrent/QtConcurrentRun>

namespace tessaline {

LivePreview::LivePreview(JoinEnvironment environment, std::function<JoinRequest()> current, QObject* parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_current(std::move(current))
{
    // Interval 0: the changes of one turn of the event loop (a whole batch of added files, a group's
    // two option buttons) make one build.
    m_soon.setSingleShot(true);
    m_soon.setInterval(0);
    connect(&m_soon, &QTimer::timeout, this, &LivePreview::build);
    connect(&m_watcher, &QFutureWatcher<PreviewPicture>::finished, this, &LivePreview::finished);
}

void LivePreview::setArea(QSize pixels)
{
    if (pixels == m_area || pixels.isEmpty())
        return;
    m_area = pixels;
    refresh();
}

void LivePreview::refresh()
{
    if (m_watcher.isRunning())
        m_changedWhileBuilding = true;
    else
        m_soon.start();
}

bool LivePreview::pending() const
{
    return m_soon.isActive() || m_watcher.isRunning() || m_changedWhileBuilding;
}

void LivePreview::build()
{
    m_changedWhileBuilding = false;
    m_watcher.setFuture(QtConcurrent::run(
        &m_threads, [this, request = m_current(), area = m_area] {
            return BuildPreview(request, m_environment, m_cache, area, m_threads);
        }));
}

void LivePreview::finished()
{
    // A build overtaken by a change is not shown: the next one starts at once and finds the
    // thumbnails this one decoded.
    if (m_changedWhileBuilding) {
        build();
        return;
    }
    m_picture = m_watcher.result();
    emit built();
}

} // namespace tessaline
