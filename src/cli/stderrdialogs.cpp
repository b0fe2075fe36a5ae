/*
 * Carries every box of the command line to standard error as plain text through
 * WriteToStandardError, which turns breaks into LF, ends the text with a line break and flushes at
 * once. Each question gets the answer a cancel would give: No, or empty text.
 */
#include "stderrdialogs.h"

// C++
#include <cstdio>

// Qt
#include <QString>

namespace tessaline {

void WriteToStandardError(const QString& text)
{
    QString lines = text;
    // CR LF is replaced before lone CRs; in the other order "a\r\nb" would become "a\n\nb", with
    // an empty line between.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!lines.endsWith(QLatin1Char('\n')))
        lines += QLatin1Char('\n');
    // The flush makes each message appear at once, even when standard error is buffered.
    std::fputs(lines.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

void StderrDialogs::showMessage(const QString& text)
{
    WriteToStandardError(text);
}

// Standard output names the saved file already; the message tells of damaged inputs.
SavedChoice StderrDialogs::showSaved(const QString& text, const QString&)
{
    WriteToStandardError(text);
    return SavedChoice::Ok;
}

void StderrDialogs::showError(const QString& text)
{
    WriteToStandardError(QStringLiteral("Application Error: ") + text);
}

bool StderrDialogs::askYesNo(const QString& text)
{
    // The question is still written out, so a log shows what was answered No.
    WriteToStandardError(text + QStringLiteral(" (answered No)"));
    return false;
}

QString StderrDialogs::askText(const QString&, const QString&)
{
    return {};
}

QString StderrDialogs::askOpenFiles(const QString&, const QString&, const QString&)
{
    return {};
}

QString StderrDialogs::pickFolder(const QString&, const QString&)
{
    return {};
}

QString StderrDialogs::chooseColour(const QString&, const QString&)
{
    return {};
}

} // namespace tessaline
