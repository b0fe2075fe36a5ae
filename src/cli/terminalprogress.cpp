#include "terminalprogress.h"

// POSIX
#include <unistd.h>

// Local
#include "common/rounding.h"
#include "stderrdialogs.h"

namespace tessaline {

TerminalProgress::TerminalProgress()
    : m_toTerminal(::isatty(STDERR_FILENO) == 1)
{
}

// Rounded as the window's bar rounds, for the tool's progress counts on from the value.
void TerminalProgress::setValue(double value)
{
    m_value = RoundHalfToEven(value);
}

void TerminalProgress::setText(const QString& text)
{
    if (m_toTerminal && text != m_text && text.startsWith(QLatin1String("Processing: ")))
        WriteToStandardError(text.trimmed());
    m_text = text;
}

} // namespace tessaline
