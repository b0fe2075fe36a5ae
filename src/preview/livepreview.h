#pragma once

// C++
#include <functional>

// Qt
#include <QFutureWatcher>
#include <QObject>
#include <QSize>
#include <QThreadPool>
#include <QTimer>

// Local
#include "common/stoptoken.h"
#include "join/joinenvironment.h"
#include "join/overlapfinder.h"
#include "join/joinrequest.h"
#include "previewpicture.h"
#include "sizeestimate.h"
#include "thumbnailcache.h"

namespace tessaline {

// The preview of the join the window would start now, kept up to date: every change asks for it
// again, and it is built off the window's thread, one build at a time. Changes that come while a
// build runs are gathered into one more build after it, so the window never waits and the last
// change is always shown. A refusal is checked again every few seconds and after each join: what
// it refused for (a missing folder, every name taken, memory, disk) changes outside the window.
class LivePreview : public QObject
{
    Q_OBJECT

public:
    // current gives the list and the options as the window shows them now.
    LivePreview(JoinEnvironment environment, std::function<JoinRequest()> current, QObject* parent = nullptr);
    ~LivePreview() override;

    // The pixel size the picture is drawn to fit.
    void setArea(QSize pixels);
    // Builds the preview again at the next turn of the event loop, or once the hold ends.
    void refresh();
    // While held no build starts: a running join keeps the processor to itself. The end of a hold
    // builds again: the join wrote a file, and changes may have come meanwhile.
    void setHeld(bool held);

    // The preview last built; empty before the first.
    const PreviewPicture& picture() const { return m_picture; }
    // True from a change until its preview is built.
    bool pending() const;

signals:
    // picture() holds the preview of the latest change.
    void built();

private:
    void build();
    void finished();

    JoinEnvironment m_environment;
    std::function<JoinRequest()> m_current;
    QSize m_area{320, 240};
    ThumbnailCache m_cache;
    // Set once, when the preview goes.
    StopToken m_stop;
    PictureSamples m_samples;
    SeamCache m_seams;
    PreviewPicture m_picture;
    QTimer m_soon;
    QTimer m_recheck;
    // A change not yet built; a build running. Kept here, not read from the future, whose state
    // turns before its end is reported here.
    bool m_changed = false;
    bool m_building = false;
    bool m_held = false;
    QFutureWatcher<PreviewPicture> m_watcher;
    // The builds' own threads: Qt's painting shares the global pool, and a window painting while
    // the preview decodes would wait for its thumbnails. Last, so that a running build ends before
    // the cache it fills goes.
    QThreadPool m_threads;
};

} // namespace tessaline
