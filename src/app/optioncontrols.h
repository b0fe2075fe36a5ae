#pragma once

// C++
#include <array>
#include <variant>

// Qt
#include <QList>
#include <QObject>

// Local
#include "join/joinoptions.h"
#include "program/settingkey.h"

class QComboBox;
class QLineEdit;
class QCheckBox;
class QRadioButton;
class QSlider;
class QSpinBox;
class QWidget;

namespace tessaline {

class ColourButton;
class GuardedSteps;
class SettingsStore;
struct StoredSetting;

// A control of the window that shows a stored setting, by its kind: an option button shows a
// flag; a slider, a spin box or a list's index a number; a text box a text; a colour button a
// colour.
using OptionControl = std::variant<QRadioButton*, QCheckBox*, QSlider*, QSpinBox*, QComboBox*, QLineEdit*, ColourButton*>;

struct OptionBinding
{
    SettingKey key;
    OptionControl control;
};

// The control as a widget, whatever its kind.
QWidget* WidgetOf(const OptionControl& control);

// The window's option controls bound to the settings store: the window hands over each control
// with its key when it is built, and restoring and storing walk the settings table. A new option
// is one row, one control and its binding.
//
// Each group of option buttons (the buttons of one parent) is one Tab stop, as desktop users
// expect: Tab reaches the selected button, or the group's first while none is, and the arrow keys
// move and select within the group.
class OptionControls : public QObject
{
    Q_OBJECT

public:
    // Each slider's and spin box's range becomes the bounds of its row. Throws std::logic_error
    // unless every row restored at start-up has exactly one control of a kind that shows its form,
    // and no other row has one: a window that lost a binding does not start.
    OptionControls(QObject& window, SettingsStore& settings, const QList<OptionBinding>& bindings);

    // Restores the controls whose start-up steps lie between the two, in table order, each as its
    // own guarded step. Restoring is no change by the user: nothing is written back, and no
    // handler of the controls hears of it.
    void restore(GuardedSteps& steps, int fromStep, int toStep);
    // From now on every change by the user is stored. An option button stores itself and the
    // other buttons of its group, in table order, so the keys of a group always hold one "True".
    void storeChanges();

    // The join options as the controls show them now.
    JoinOptions joinOptions() const;

signals:
    // The user changed an option, and it is stored.
    void changed();

private:
    bool selected(SettingKey key) const;
    int number(SettingKey key) const;
    void restoreOne(const OptionControl& control, const StoredSetting& setting);
    void storeChangesOf(const OptionControl& control, const StoredSetting& setting);
    void storeGroupOf(const QRadioButton& option);
    void giveGroupOneTabStop(const QWidget& group);

    SettingsStore& m_settings;
    // The control of each row, by key; a null option button for the rows no control shows.
    std::array<OptionControl, kSettingCount> m_controls{};
};

} // namespace tessaline
