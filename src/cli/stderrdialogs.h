#pragma once

// Local
#include "common/dialogs.h"

namespace tessaline {

// The boxes of the command line: every message and error goes to standard error as the window
// would show it, and every question is answered as a cancel would be, for there is nobody to ask.
class StderrDialogs : public Dialogs
{
public:
    void showMessage(const QString& text) override;
    SavedChoice showSaved(const QString& text, const QString& savedFile) override;
    void showError(const QString& text) override;
    bool askYesNo(const QString& text) override;
    QString askText(const QString& prompt, const QString& defaultAnswer) override;
    QString askOpenFiles(const QString& title, const QString& filter, const QString& initialFolder) override;
    QString pickFolder(const QString& prompt, const QString& initialFolder) override;
    QString chooseColour(const QString& title, const QString& current) override;
};

// Writes the text to standard error as lines: its CR LF and lone CR breaks become LF.
void WriteToStandardError(const QString& text);

} // namespace tessaline
