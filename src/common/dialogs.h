#pragma once

class QString;

// Every modal box the program shows goes through this interface, so that tests can script the
// answers instead of blocking on a real dialog.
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
};
