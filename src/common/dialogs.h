#pragma once

class QString;

namespace tessaline {

// The buttons of the box that tells a join is done.
enum class SavedChoice { Ok, Open, ShowInFolder };

// Every modal box and dialog the program shows goes through this interface, so that tests can
// script the answers instead of blocking on a real dialog.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // An OK box without icon, titled with the short application title.
    virtual void showMessage(const QString& text) = 0;
    // The box that tells a join is done: the message (starting with "Done."), the saved file named
    // after its first line, and "Open" and "Show in Folder" for that file beside OK. The button
    // chosen; Ok when the box is closed otherwise.
    virtual SavedChoice showSaved(const QString& text, const QString& savedFile) = 0;
    // The "Application Error" box with the exclamation icon.
    virtual void showError(const QString& text) = 0;
    // A Yes/No question without icon; true for Yes.
    virtual bool askYesNo(const QString& text) = 0;
    // A single-line input box titled with the short application title; "" on cancel.
    virtual QString askText(const QString& prompt, const QString& defaultAnswer) = 0;
    // A multi-select open-files dialog, opened in initialFolder when it exists. The answer is one
    // full path when one file is chosen, otherwise the folder, a NUL, and each name (a full path
    // for a file of another folder), NUL-separated, in the dialog's order; "" on cancel.
    virtual QString askOpenFiles(const QString& title, const QString& filter, const QString& initialFolder) = 0;
    // The folder browser, opened with initialFolder selected when it exists. The chosen folder
    // without a trailing separator (except for the root), or "" on cancel.
    virtual QString pickFolder(const QString& prompt, const QString& initialFolder) = 0;
    // The colour dialog, showing the current colour (a name or "#rrggbb"). The chosen colour as
    // "#rrggbb", or "" on cancel.
    virtual QString chooseColour(const QString& title, const QString& current) = 0;
};

} // namespace tessaline
