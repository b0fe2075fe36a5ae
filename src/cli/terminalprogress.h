#pragma once

// Qt
#include <QString>

// Local
#include "join/progressdisplay.h"

namespace tessaline {

// The join's progress on the command line: each "Processing: ..." text as one line on standard
// error, and only when that is a terminal, so that logs and pipes get the messages alone.
class TerminalProgress : public ProgressDisplay
{
public:
    TerminalProgress();

    int value() const override { return m_value; }
    void setValue(double value) override;
    QString text() const override { return m_text; }
    void setText(const QString& text) override;

private:
    bool m_toTerminal;
    int m_value = 0;
    QString m_text;
};

} // namespace tessaline
