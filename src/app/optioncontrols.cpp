#include "optioncontrols.h"

// C++
#include <memory>
#include <vector>

// Qt
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

// Local
#include "colourbutton.h"
#include "common/guardedsteps.h"
#include "program/settingsstore.h"

namespace tessaline {

namespace {
// Restoring "False" must leave a button unselected even when it is the selected one of its
// group, which an auto-exclusive button refuses.
void SetSelected(QRadioButton& button, bool selected)
{
    if (selected || !button.isChecked()) {
        button.setChecked(selected);
        return;
    }
    button.setAutoExclusive(false);
    button.setChecked(false);
    button.setAutoExclusive(true);
}
}

OptionControls::OptionControls(QWidget& window, SettingsStore& settings)
    : QObject(&window)
    , m_window(window)
    , m_settings(settings)
{
    for (const StoredSetting& setting : kSettingsTable) {
        QWidget* control = controlOf(setting.name());
        if (auto* slider = qobject_cast<QSlider*>(control))
            slider->setRange(setting.minimum, setting.maximum);
        else if (auto* box = qobject_cast<QSpinBox*>(control))
            box->setRange(setting.minimum, setting.maximum);
    }
}

QWidget* OptionControls::controlOf(const QString& key) const
{
    return m_window.findChild<QWidget*>(key);
}

void OptionControls::restore(GuardedSteps& steps, int fromStep, int toStep)
{
    for (const StoredSetting& setting : kSettingsTable) {
        if (!setting.restoredAtStartUp() || setting.restoreStep < fromStep || setting.restoreStep > toStep)
            continue;
        steps.run(setting.restoreStep, [&] {
            QWidget* control = controlOf(setting.name());
            if (!control)
                throw StepFailure(QStringLiteral("The window has no control named %1.").arg(setting.name()));
            restoreOne(*control, setting);
        });
    }
}

void OptionControls::restoreOne(QWidget& control, const StoredSetting& setting)
{
    // An option button unselected by restoring its partner must stay quiet too.
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    for (QWidget* sibling : control.parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        quiet.push_back(std::make_unique<QSignalBlocker>(sibling));
    if (auto* option = qobject_cast<QRadioButton*>(&control))
        SetSelected(*option, m_settings.readFlag(setting));
    else if (auto* slider = qobject_cast<QSlider*>(&control))
        slider->setValue(m_settings.readNumber(setting));
    else if (auto* text = qobject_cast<QLineEdit*>(&control))
        text->setText(m_settings.readText(setting));
    else if (auto* box = qobject_cast<QSpinBox*>(&control))
        box->setValue(m_settings.readNumber(setting));
    else if (auto* choice = qobject_cast<QComboBox*>(&control))
        choice->setCurrentIndex(m_settings.readNumber(setting));
    else if (auto* colour = qobject_cast<ColourButton*>(&control))
        colour->setColour(m_settings.readColour(setting));
}

void OptionControls::storeChanges()
{
    for (const StoredSetting& setting : kSettingsTable) {
        QWidget* control = setting.restoredAtStartUp() ? controlOf(setting.name()) : nullptr;
        if (auto* option = qobject_cast<QRadioButton*>(control)) {
            connect(option, &QRadioButton::toggled, this, [this, option](bool isSelected) {
                if (isSelected) {
                    storeGroupOf(*option);
                    emit changed();
                }
            });
        } else if (auto* slider = qobject_cast<QSlider*>(control)) {
            connect(slider, &QSlider::valueChanged, this,
                    [this, &setting](int value) {
                        m_settings.writeNumber(setting, value);
                        emit changed();
                    });
        } else if (auto* text = qobject_cast<QLineEdit*>(control)) {
            connect(text, &QLineEdit::textChanged, this,
                    [this, &setting](const QString& value) {
                        m_settings.writeText(setting.name(), value);
                        emit changed();
                    });
        } else if (auto* box = qobject_cast<QSpinBox*>(control)) {
            connect(box, &QSpinBox::valueChanged, this, [this, &setting](int value) {
                m_settings.writeNumber(setting, value);
                emit changed();
            });
        } else if (auto* choice = qobject_cast<QComboBox*>(control)) {
            connect(choice, &QComboBox::currentIndexChanged, this, [this, &setting](int index) {
                m_settings.writeNumber(setting, index);
                emit changed();
            });
        } else if (auto* colour = qobject_cast<ColourButton*>(control)) {
            connect(colour, &ColourButton::colourChosen, this, [this, &setting](const QString& value) {
                m_settings.writeText(setting.name(), value);
                emit changed();
            });
        }
    }
}

void OptionControls::storeGroupOf(QWidget& option)
{
    for (const StoredSetting& setting : kSettingsTable) {
        auto* member = qobject_cast<QRadioButton*>(controlOf(setting.name()));
        if (member && member->parentWidget() == option.parentWidget())
            m_settings.writeFlag(setting, member->isChecked());
    }
}

bool OptionControls::selected(const char* key) const
{
    const auto* option = qobject_cast<const QRadioButton*>(controlOf(QLatin1String(key)));
    return option && option->isChecked();
}

int OptionControls::number(const char* key) const
{
    const QWidget* control = controlOf(QLatin1String(key));
    if (const auto* slider = qobject_cast<const QSlider*>(control))
        return slider->value();
    if (const auto* box = qobject_cast<const QSpinBox*>(control))
        return box->value();
    if (const auto* choice = qobject_cast<const QComboBox*>(control))
        return std::max(0, choice->currentIndex());
    return 0;
}

JoinOptions OptionControls::joinOptions() const
{
    JoinOptions options;
    options.orientation = selected("Option2") ? Orientation::Vertical : Orientation::Horizontal;
    options.reduce = selected("Option7");
    options.reducePercent = number("Slider2");
    options.qualityMode = selected("Option22") ? QualityMode::Fixed : QualityMode::SmartDetect;
    options.fixedQuality = number("Slider1");
    options.outputMode = selected("Option4") ? OutputMode::ThisFolder : OutputMode::FolderOfFirstFile;
    if (const auto* folder = qobject_cast<const QLineEdit*>(controlOf(QStringLiteral("Text1"))))
        options.outputFolder = folder->text();
    options.layout.matching = number("LayoutMatching") == 1 ? SizeMatching::Match : SizeMatching::Keep;
    options.layout.alignment = Alignment(number("LayoutAlignment"));
    if (const auto* background = qobject_cast<const ColourButton*>(controlOf(QStringLiteral("LayoutBackground"))))
        options.layout.background = background->colour();
    options.layout.spacing = number("LayoutSpacing");
    options.layout.border = number("LayoutBorder");
    options.layout.columns = number("LayoutColumns");
    return options;
}

} // namespace tessaline
