#pragma once

// Local
#include "common/dialogs.h"

class QWidget;

// The boxes of the running program, shown with QMessageBox over the main window.
class QtDialogs : public Dialogs
{
public:
    void setParentWindow(QWidget* window) { m_window = window; }

    void showMessage(const QString& text) override;
    void showError(const QString& text) override;
    bool askYesNo(const QString& text) override;

private:
    QWidget* m_window = nullptr;
};

// The box texts use CR LF and lone CR as line breaks; a plain-text label breaks only at LF.
QString BoxTextForDisplay(const QString& text);
