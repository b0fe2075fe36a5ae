#pragma once

// Qt
#include <QList>
#include <QString>
#include <QStringList>

// Local
#include "common/dialogs.h"

// Dialogs that record what would have been shown and answer from a script, so no test blocks on a
// real modal box.
class RecordingDialogs : public Dialogs
{
public:
    void showMessage(const QString& text) override { messages << text; }
    void showError(const QString& text) override { errors << text; }
    bool askYesNo(const QString& text) override
    {
        questions << text;
        return yesNoAnswers.isEmpty() ? false : yesNoAnswers.takeFirst();
    }

    QStringList messages;
    QStringList errors;
    QStringList questions;
    QList<bool> yesNoAnswers;
};
