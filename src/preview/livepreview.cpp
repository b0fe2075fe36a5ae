#include "livepreview.h"

// Qt
#include <QtConcurrent/QtConcurrentRun>

namespace tessaline {

namespace {
// How often a refused join is planned again while the refusal shows.
constexpr int kRecheckMs = 3000;
}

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
    m_recheck.setInterval(kRecheckMs);
    connect(&m_recheck, &QTimer::timeout, this, &LivePreview::refresh);
}

LivePreview::~LivePreview()
{
    // A running build hands work to its threads until it ends: a pool that is going takes none,
    // and both would wait for each other. The stop ends its measuring and decoding where they are,
    // so closing waits for no decode.
    m_stop.request();
    m_watcher.waitForFinished();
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
    m_changed = true;
    if (!m_building && !m_held)
        m_soon.start();
}

void LivePreview::setHeld(bool held)
{
    m_held = held;
    if (!m_held)
        refresh();
}

bool LivePreview::pending() const
{
    return m_changed || m_building;
}

void LivePreview::build()
{
    // The build that runs starts the next one when it ends; the end of a hold starts it too.
    if (m_building || m_held)
        return;
    m_building = true;
    m_changed = false;
    m_watcher.setFuture(QtConcurrent::run(&m_threads, [this, request = m_current(), area = m_area] {
        return BuildPreview(request, m_environment, m_cache, area, m_threads, m_stop, &m_samples, &m_seams);
    }));
}

void LivePreview::finished()
{
    m_building = false;
    // A build overtaken by a change is not shown: the next one starts at once, or when a hold
    // ends, and finds the thumbnails this one decoded.
    if (m_changed) {
        build();
        return;
    }
    m_picture = m_watcher.result();
    // Only a refusal of files that were planned can go away by itself.
    if (m_picture.refusal.isEmpty() || !m_picture.plan)
        m_recheck.stop();
    else if (!m_recheck.isActive())
        m_recheck.start();
    emit built();
}

} // namespace tessaline
