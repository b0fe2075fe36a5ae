#pragma once

// Qt
#include <QList>
#include <QObject>

// Local
#include "join/joinoptions.h"

class QWidget;

namespace tessaline {

class GuardedSteps;
class SettingsStore;

// The window's option controls bound to the settings store by walking the settings table: each
// control is found by its objectName, the key of its row, and handled by its kind (an option
// button is a flag; a slider, a spin box or a list's index a number; a text box a text; a colour
// button a colour). A new option is one row and one control.
class OptionControls : public QObject
{
    Q_OBJECT

public:
    // Each slider's range becomes the bounds of its row.
    OptionControls(QWidget& window, SettingsStore& settings);

    // Restores the controls whose start-up steps lie between the two, in table order, each as its
    // own guarded step. Restoring is no change by the user: nothing is written back, and no
    // handler of the controls hears of it.
    void restore(GuardedSteps& steps, int fromStep, int toStep);
    // From now on every change by the user is stored at once. An option button stores itself and
    // the other buttons of its group, in table order, so the keys of a group always hold one "True".
    void storeChanges();

    // The join options as the controls show them now.
    JoinOptions joinOptions() const;

signals:
    // The user changed an option, and it is stored.
    void changed();

private:
    QWidget* controlOf(const QString& key) const;
    bool selected(const char* key) const;
    int number(const char* key) const;
    void restoreOne(QWidget& control, const struct StoredSetting& setting);
    void storeGroupOf(QWidget& option);

    QWidget& m_window;
    SettingsStore& m_settings;
};

} // namespace tessaline
