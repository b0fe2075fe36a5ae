// C++
#include <functional>
#include <stdexcept>

// Qt
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QCheckBox>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

// Local
#include "app/colourbutton.h"
#include "app/form1.h"
#include "app/optioncontrols.h"
#include "program/settingsstore.h"
#include "support/recordingdialogs.h"
#include "support/settingssandbox.h"
#include "support/windowrig.h"

using namespace tessaline;

namespace {
// A stored text for every option that differs from its default, each pair with its other button.
const QMap<QString, QString> kPlanted{
    {"Option1", "False"},        {"Option2", "True"},          {"Option6", "False"},     {"Option7", "True"},
    {"Slider2", "33"},           {"Text1", "/planted/"},       {"Option21", "False"},    {"Option22", "True"},
    {"Slider1", "66"},           {"Option4", "False"},         {"Option3", "True"},      {"LayoutMatching", "1"},
    {"LayoutAlignment", "2"},    {"LayoutBackground", "#123456"}, {"LayoutSpacing", "7"}, {"LayoutBorder", "8"},
    {"LayoutColumns", "9"},      {"Lossless", "False"},        {"MaxSide", "1600"},      {"MaxSizeKB", "2000"},
    {"LayoutCaptions", "2"},     {"LayoutCaptionSize", "30"}, {"OutputFormat", "1"},      {"PagesMode", "2"},
    {"PagesValue", "12"},        {"TrimOverlap", "True"},
};

// What a control shows, as the store would hold it.
QString Shown(const QWidget* control)
{
    // The concrete kinds are tried one by one, and each turns the control's state into the text
    // the store keeps: a button gives "True" or "False", a number gives its decimal text and a
    // list gives its index. A null control, as findChild gives when no child has the name, fails
    // every qobject_cast and reads "(no control)", so the comparison fails and names the option.
    if (const auto* option = qobject_cast<const QRadioButton*>(control))
        return QLatin1String(option->isChecked() ? "True" : "False");
    if (const auto* box = qobject_cast<const QCheckBox*>(control))
        return QLatin1String(box->isChecked() ? "True" : "False");
    if (const auto* slider = qobject_cast<const QSlider*>(control))
        return QString::number(slider->value());
    if (const auto* box = qobject_cast<const QSpinBox*>(control))
        return QString::number(box->value());
    if (const auto* choice = qobject_cast<const QComboBox*>(control))
        return QString::number(choice->currentIndex());
    if (const auto* text = qobject_cast<const QLineEdit*>(control))
        return text->text();
    if (const auto* colour = qobject_cast<const ColourButton*>(control))
        return colour->colour();
    return QStringLiteral("(no control)");
}

// Controls of fitting kinds for every option row, as a window would make them.
class OptionWidgets
{
public:
    // One binding is made for each setting restored at start-up, in the order of kSettingsTable,
    // so the rows below that name Option1 rely on it holding the first such setting.
    explicit OptionWidgets(Dialogs& dialogs)
    {
        for (const StoredSetting& setting : kSettingsTable) {
            if (setting.restoredAtStartUp())
                m_bindings.append({setting.key, newControl(setting.form, dialogs)});
        }
    }
    QWidget& window() { return m_window; }
    QList<OptionBinding>& bindings() { return m_bindings; }

private:
    // Flag becomes a radio button, Number a spin box and Text a line edit; Colour, and any form
    // the switch does not list, falls out of the switch to a ColourButton. Every control is
    // parented to m_window, which deletes it.
    OptionControl newControl(SettingForm form, Dialogs& dialogs)
    {
        switch (form) {
        case SettingForm::Flag:
            return new QRadioButton(&m_window);
        case SettingForm::Number:
            return new QSpinBox(&m_window);
        case SettingForm::Text:
            return new QLineEdit(&m_window);
        case SettingForm::Colour:
            break;
        }
        return new ColourButton(dialogs, QString(), &m_window);
    }

    // Declared before m_bindings, so it is destroyed after them and its children outlive every
    // binding that points at them.
    QWidget m_window;
    QList<OptionBinding> m_bindings;
};
}

// Breaks a window's sound bindings.
using Spoil = std::function<void(QList<OptionBinding>&)>;
// Needed so that QTest::addColumn and QFETCH can carry the std::function type in a data row.
Q_DECLARE_METATYPE(Spoil)

// Each stored option is bound to one control of the window, through its key, when the window is
// built; a window that would leave one unbound does not start.
class TestOptionControls : public QObject
{
    Q_OBJECT

public:
    // Held by reference, so the sandbox must outlive this object.
    explicit TestOptionControls(SettingsSandbox& sandbox) : m_sandbox(sandbox) {}

private slots:
    // Runs before each test function, so values planted by one test never reach the next.
    void init() { m_sandbox.clear(); }

    // Walks the settings table: each option's stored value comes back in the control of its name.
    void everyOptionRestoresItsOwnControl()
    {
        // Planted before the window is built, because the window reads the store only when it
        // starts.
        for (auto planted = kPlanted.cbegin(); planted != kPlanted.cend(); ++planted)
            m_sandbox.plant(planted.key(), planted.value());
        WindowRig window;
        QVERIFY2(window.dialogs.errors.isEmpty(), qPrintable(window.dialogs.errors.join(QLatin1Char('\n'))));
        for (const StoredSetting& setting : kSettingsTable) {
            if (!setting.restoredAtStartUp())
                continue;
            // A restored setting with no planted value fails here, so each new restored setting
            // needs a non-default entry in kPlanted; a value that differs from its default shows
            // whether the right control took it.
            QVERIFY2(kPlanted.contains(setting.name()), qPrintable(setting.name()));
            QCOMPARE(Shown(window.form.findChild<QWidget*>(setting.name())), kPlanted.value(setting.name()));
        }
    }

    // Each row pairs a change that spoils sound bindings with the setting name the logic_error
    // message must contain.
    void faultyBindingsStopTheWindow_data()
    {
        QTest::addColumn<Spoil>("spoil");
        QTest::addColumn<QString>("named");
        QTest::newRow("one missing") << Spoil([](QList<OptionBinding>& bindings) {
            bindings.removeIf([](const OptionBinding& binding) { return binding.key == SettingKey::Option7; });
        }) << "Option7";
        QTest::newRow("one twice") << Spoil([](QList<OptionBinding>& bindings) {
            bindings.append(bindings.first());
        }) << "Option1";
        QTest::newRow("a null control") << Spoil([](QList<OptionBinding>& bindings) {
            for (OptionBinding& binding : bindings) {
                if (binding.key == SettingKey::Lossless)
                    binding.control = static_cast<QCheckBox*>(nullptr);
            }
        }) << "Lossless";
        QTest::newRow("a control of another kind") << Spoil([](QList<OptionBinding>& bindings) {
            // Option1's binding takes the control of the binding next to the last, so the list
            // needs at least two bindings.
            bindings.first().control = bindings.at(bindings.size() - 2).control;
        }) << "Option1";
        QTest::newRow("a setting the window does not show") << Spoil([](QList<OptionBinding>& bindings) {
            bindings.append({SettingKey::LastFolder, bindings.first().control});
        }) << "LastFolder";
    }
    void faultyBindingsStopTheWindow()
    {
        QFETCH(Spoil, spoil);
        QFETCH(QString, named);
        RecordingDialogs dialogs;
        SettingsStore store;
        OptionWidgets widgets(dialogs);
        // The unspoiled bindings are taken first, so any throw after the spoil comes from the
        // spoil alone.
        QVERIFY_THROWS_NO_EXCEPTION(OptionControls(widgets.window(), store, widgets.bindings()));
        spoil(widgets.bindings());
        try {
            // A second OptionControls over the same window and store; reaching QFAIL means it took
            // the spoilt bindings without throwing.
            OptionControls controls(widgets.window(), store, widgets.bindings());
            QFAIL("the bindings were taken");
        } catch (const std::logic_error& fault) {
            QVERIFY2(QString::fromStdString(fault.what()).contains(named), fault.what());
        }
    }

    // Closing the window, as a request to end the program does, saves the last change at once.
    void closingSavesTheLastChange()
    {
        WindowRig window;
        // Option2 shares a group with Option1, so the click leaves Option1 unchecked, and both are
        // expected on disk.
        window.form.Option2->click();
        window.form.Slider1->setValue(12);
        window.form.close();
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("Option1")), QStringLiteral("False"));
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("Option2")), QStringLiteral("True"));
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("Slider1")), QStringLiteral("12"));
    }

private:
    SettingsSandbox& m_sandbox;
};

int main(int argc, char* argv[])
{
    // Widgets need a QApplication, not a core application, so the test runs under one.
    return RunSandboxedTest<TestOptionControls, QApplication>(argc, argv);
}

#include "test_optioncontrols.moc"
