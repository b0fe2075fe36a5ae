#pragma once

// Qt
#include <QList>
#include <QString>
#include <QStringList>

// Local
#include "common/desktop.h"
#include "common/dialogs.h"

namespace tessaline {

// Dialogs that record what would have been shown and answer from a script, so no test blocks on a
// real modal box. An unscripted question is answered as a cancel would be.
class RecordingDialogs : public Dialogs
{
public:
    void showMessage(const QString& text) override { messages << text; }
    // The message goes with the others; the saved file and the scripted button are its own.
    SavedChoice showSaved(const QString& text, const QString& savedFile) override
    {
        messages << text;
        savedFiles << savedFile;
        return savedChoices.isEmpty() ? SavedChoice::Ok : savedChoices.takeFirst();
    }
    void showError(const QString& text) override { errors << text; }
    bool askYesNo(const QString& text) override
    {
        questions << text;
        return yesNoAnswers.isEmpty() ? false : yesNoAnswers.takeFirst();
    }
    QString askText(const QString& prompt, const QString& defaultAnswer) override
    {
        textPrompts << prompt;
        textDefaults << defaultAnswer;
        return textAnswers.isEmpty() ? QString() : textAnswers.takeFirst();
    }
    QString askOpenFiles(const QString& title, const QString& filter, const QString& initialFolder) override
    {
        openTitles << title;
        openFilters << filter;
        openInitials << initialFolder;
        return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
    }
    QString pickFolder(const QString& prompt, const QString& initialFolder) override
    {
        folderPrompts << prompt;
        folderInitials << initialFolder;
        return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
    }

    QString chooseColour(const QString& title, const QString& current) override
    {
        colourTitles << title;
        colourCurrents << current;
        return colourAnswers.isEmpty() ? QString() : colourAnswers.takeFirst();
    }

    QStringList messages;
    QStringList savedFiles;
    QList<SavedChoice> savedChoices;
    QStringList errors;
    QStringList questions;
    QList<bool> yesNoAnswers;
    QStringList textPrompts, textDefaults, textAnswers;
    QStringList openTitles, openFilters, openInitials, openAnswers;
    QStringList folderPrompts, folderInitials, folderAnswers;
    QStringList colourTitles, colourCurrents, colourAnswers;
};

// A desktop that records what it was asked to open.
class RecordingDesktop : public Desktop
{
public:
    bool openFolder(const QString& folder) override
    {
        openedFolders << folder;
        return foldersOpen;
    }
    void openAddress(const QString& address) override { openedAddresses << address; }
    bool openFile(const QString& path) override
    {
        openedFiles << path;
        return filesOpen;
    }
    bool showInFolder(const QString& path) override
    {
        shownInFolder << path;
        return foldersOpen;
    }

    QStringList openedFolders;
    // Whether the desktop has a program that shows folders.
    bool foldersOpen = true;
    // Whether the desktop has a program that shows pictures.
    bool filesOpen = true;
    QStringList openedAddresses;
    QStringList openedFiles;
    QStringList shownInFolder;
};

} // namespace tessaline
