#pragma once

// C++
#include <optional>

// Qt
#include <QObject>

// Local
#include "join/joinplan.h"

class QLabel;
class QSlider;

namespace tessaline {

class LivePreview;

// The caption beside "Reduced-size:": the slider's percentage and the joined picture's pixel size
// at it. The size comes from the plan the live preview made of the list and the options, so the
// caption reads no file; moving the slider works the size out again from that plan at once.
class ReducedSizeCaption : public QObject
{
public:
    ReducedSizeCaption(QLabel& label, QSlider& percent, LivePreview& preview, QObject* parent);

    // Shows the percentage and the size at it.
    void show();

private:
    QLabel& m_label;
    QSlider& m_percent;
    LivePreview& m_preview;
};

} // namespace tessaline
