#pragma once

// Qt
#include <QString>

// Local
#include "join/progressdisplay.h"

namespace tessaline {

// The join's progress on the command line, only when standard error is a terminal, so that logs
// and pipes get the messages alone: one line redrawn in place, the picture being read and then the
// join with its wait count or its percentage, cut to the terminal's width so that it never wraps.
class TerminalProgress : public ProgressDisplay
{
public:
    TerminalProgress();

    int value() const override { return m_value; }
    void setValue(double value) override;
    QString text() const override { return m_text; }
    void setText(const QString& text) override;

    // Ends the progress line, if one was drawn, so that the messages start on a line of their own.
    void endLine();

private:
    void redraw();

    bool m_toTerminal;
    // The line on the terminal; "" when none is drawn.
    QString m_line;
    // Whether the value moved under the text shown, as the join's percentage does.
    bool m_valueMovedUnderText = false;
    int m_value = 0;
    QString m_text;
};

} // namespace tessaline
