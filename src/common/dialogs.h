#pragma once

class QString;

// Every modal box and dialog the program shows goes through this interface, so that tests can
// script the answers instead of blocking on a real dialog.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // An OK box without icon, titled with the short application title.
    virtual void showMessage(const QString& text) = 0;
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
};
