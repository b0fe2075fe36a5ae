#pragma once

// Qt
#include <QStringList>

// Local
#include "common/dialogs.h"

class QMessageBox;
class QWidget;

namespace tessaline {

// The boxes and dialogs of the running program, shown modal over the main window.
class QtDialogs : public Dialogs
{
public:
    void setParentWindow(QWidget* window) { m_window = window; }

    void showMessage(const QString& text) override;
    SavedChoice showSaved(const QString& text, const QString& savedFile) override;
    void showError(const QString& text) override;
    bool askYesNo(const QString& text) override;
    QString askText(const QString& prompt, const QString& defaultAnswer) override;
    QString askOpenFiles(const QString& title, const QString& filter, const QString& initialFolder) override;
    QString pickFolder(const QString& prompt, const QString& initialFolder) override;
    QString chooseColour(const QString& title, const QString& current) override;

private:
    QWidget* m_window = nullptr;
};

// The least width that shows the title whole in a title bar: the title in bold, and room for the
// window's icon and buttons. Window managers cut a title that does not fit, down to nothing.
int WidthForTitle(const QWidget& window, const QString& title);
// Makes the box at least WidthForTitle wide; it otherwise takes only the width of its text.
void WidenForTitle(QMessageBox& box);

// The box texts use CR LF and lone CR as line breaks; a plain-text label breaks only at LF.
QString BoxTextForDisplay(const QString& text);

// "Label|*.a;*.b|" filter pairs as a Qt name filter list: "Label (*.a *.b)" for each pair, with the
// label shown as it stands.
QStringList NameFiltersOf(const QString& filter);

// The chosen paths in the open dialog's answer form: one path alone, or the first path's folder,
// NUL, and each name, NUL-separated; a path of another folder (typed in with its full path) is
// given whole, so it keeps its own folder.
QString OpenDialogAnswer(const QStringList& chosenPaths);

} // namespace tessaline
