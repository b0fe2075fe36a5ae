#pragma once

class QString;

namespace tessaline {

// The progress bar with its text, as the join job and the tool runner drive it from the join's own
// thread. Values above the bar's range are kept as they are (the bar shows them full).
class ProgressDisplay
{
public:
    virtual ~ProgressDisplay() = default;
    virtual int value() const = 0;
    virtual void setValue(double value) = 0;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
};

} // namespace tessaline
