#include "terminalprogress.h"

// C++
#include <algorithm>
#include <cstdio>

// POSIX
#include <sys/ioctl.h>
#include <unistd.h>

// Local
#include "common/rounding.h"
#include "join/joinplanner.h"

namespace tessaline {

namespace {
const QLatin1String kProgressPrefix("Processing: ");
// Return to the line's start; clear from the cursor to the line's end.
constexpr char kReturn[] = "\r";
constexpr char kClearToEnd[] = "\033[K";

// The terminal's width less one column, so that the cursor never wraps; 0 when unknown.
int UsableColumns()
{
    winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col < 2)
        return 0;
    return size.ws_col - 1;
}
}

TerminalProgress::TerminalProgress()
    : m_toTerminal(::isatty(STDERR_FILENO) == 1)
{
}

// Rounded as the window's bar rounds, for the tool's progress counts on from the value.
void TerminalProgress::setValue(double value)
{
    const int rounded = RoundHalfToEven(value);
    if (rounded == m_value)
        return;
    m_value = rounded;
    m_valueMovedUnderText = true;
    // 0 is the bar starting over, before the writing and when the join ends: nothing to show.
    if (rounded != 0)
        redraw();
}

void TerminalProgress::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_valueMovedUnderText = false;
    redraw();
}

void TerminalProgress::redraw()
{
    if (!m_toTerminal || !m_text.startsWith(kProgressPrefix))
        return;
    QString line = m_text.trimmed();
    // A control character in a name, such as a line break, would move the cursor off the line.
    for (QChar& character : line) {
        if (character.category() == QChar::Other_Control)
            character = QLatin1Char('?');
    }
    // Only the joining text takes the percentage: while the pictures are read the bar moves before
    // each name, and the tool's wait text counts by itself.
    if (m_valueMovedUnderText && m_text == JoiningProgressText())
        line += QStringLiteral(" %1%").arg(std::clamp(m_value, 0, 100));
    if (const int columns = UsableColumns(); columns > 0)
        line.truncate(columns);
    if (line == m_line)
        return;
    m_line = line;
    std::fputs(kReturn, stderr);
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fputs(kClearToEnd, stderr);
    std::fflush(stderr);
}

void TerminalProgress::endLine()
{
    if (m_line.isEmpty())
        return;
    std::fputs("\n", stderr);
    std::fflush(stderr);
    m_line.clear();
}

} // namespace tessaline
