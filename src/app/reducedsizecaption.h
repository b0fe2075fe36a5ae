#pragma once

// C++
#include <functional>

// Qt
#include <QFutureWatcher>
#include <QObject>
#include <QSize>
#include <QTimer>

// Local
#include "join/joinjob.h"

class QAbstractButton;
class QAbstractItemModel;
class QLabel;
class QSlider;

namespace tessaline {

// The caption beside "Reduced-size:": the slider's percentage and the joined picture's pixel size
// at it. The size follows the list, the orientation and the slider; it is measured off the
// window's thread a moment after the last change, so that dragging the slider or filling the list
// measures once.
class ReducedSizeCaption : public QObject
{
public:
    // current gives the list and the options as the window shows them now.
    ReducedSizeCaption(QLabel& label, QSlider& percent, QAbstractButton& stacked, QAbstractItemModel& entries,
                       std::function<JoinRequest()> current, QObject* parent);

    // Shows the percentage and the size last measured.
    void show();
    // Measures again after an option the caption does not watch itself changed (the layout).
    void remeasure() { m_delay.start(); }

private:
    void measure();

    QLabel& m_label;
    QSlider& m_percent;
    std::function<JoinRequest()> m_current;
    // Invalid while no size is known.
    QSize m_size;
    QTimer m_delay;
    QFutureWatcher<QSize> m_watcher;
};

} // namespace tessaline
