/*
 * Binds the window's option widgets to rows of the settings table in three parts. The constructor
 * checks the bindings against the table, records them and sets ranges. restore loads stored values
 * into the widgets with their signals blocked. storeChanges connects each widget, so later changes
 * are written and announced through changed. Widgets are held as a variant of pointer types, and
 * each part picks its handling for the held type with std::visit. Option buttons are grouped by
 * parent widget: storing one stores every bound button of that parent, and the group's Tab stop
 * follows its selected button. joinOptions reads the widgets' current state directly.
 */
#include "optioncontrols.h"

// C++
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

// Qt
#include <QComboBox>
#include <QLineEdit>
#include <QCheckBox>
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
// Merges several lambdas into one visitor, so std::visit calls the one taking the held pointer
// type; a generic lambda can catch the remaining kinds.
template <typename... Handlers>
struct Overloaded : Handlers...
{
    using Handlers::operator()...;
};

SettingForm FormShownBy(const OptionControl& control)
{
    return std::visit(
        [](auto* widget) {
            using Widget = std::remove_pointer_t<decltype(widget)>;
            // Decided at compile time for each alternative: option buttons and check boxes show
            // flags, text boxes show text, colour buttons show colours, and sliders, spin boxes
            // and lists show numbers.
            if constexpr (std::is_same_v<Widget, QRadioButton> || std::is_same_v<Widget, QCheckBox>)
                return SettingForm::Flag;
            else if constexpr (std::is_same_v<Widget, QLineEdit>)
                return SettingForm::Text;
            else if constexpr (std::is_same_v<Widget, ColourButton>)
                return SettingForm::Colour;
            else
                return SettingForm::Number;
        },
        control);
}

// Why the bindings do not give each row restored at start-up exactly one fitting control, and
// every other row none; "" when they do.
QString BindingFault(const StoredSetting& setting, const QList<OptionBinding>& bindings)
{
    // Counts every binding with this key; bound keeps the last one, which only matters when the
    // count is 1.
    qsizetype count = 0;
    const OptionControl* bound = nullptr;
    for (const OptionBinding& binding : bindings) {
        if (binding.key == setting.key) {
            ++count;
            bound = &binding.control;
        }
    }
    // A row that is not restored at start-up must have no binding at all.
    if (!setting.restoredAtStartUp())
        return count == 0 ? QString() : QStringLiteral("is not shown in the window but has a control");
    // For example, two bindings with the same key give "has 2 controls in place of one".
    if (count != 1)
        return QStringLiteral("has %1 controls in place of one").arg(count);
    // A binding can hold a null pointer of a fitting kind; WidgetOf then gives null and the
    // binding is refused.
    if (!WidgetOf(*bound))
        return QStringLiteral("is bound to no control");
    if (FormShownBy(*bound) != setting.form)
        return QStringLiteral("is bound to a control of another kind");
    return {};
}

// Restoring "False" must leave a button unselected even when it is the selected one of its
// group, which an auto-exclusive button refuses.
void SetSelected(QRadioButton& button, bool selected)
{
    // Selecting a button, or unselecting one that is already off, goes through setChecked as
    // usual.
    if (selected || !button.isChecked()) {
        button.setChecked(selected);
        return;
    }
    // Auto-exclusion is off only while the button is unchecked, which leaves its group with no
    // button selected.
    button.setAutoExclusive(false);
    button.setChecked(false);
    button.setAutoExclusive(true);
}
}

QWidget* WidgetOf(const OptionControl& control)
{
    // Each alternative converts implicitly to QWidget*, so one generic lambda serves them all.
    return std::visit([](auto* widget) -> QWidget* { return widget; }, control);
}

OptionControls::OptionControls(QObject& window, SettingsStore& settings, const QList<OptionBinding>& bindings)
    : QObject(&window)
    , m_settings(settings)
{
    // Every table row is checked before any control is recorded, ranged or connected.
    for (const StoredSetting& setting : kSettingsTable) {
        const QString fault = BindingFault(setting, bindings);
        if (!fault.isEmpty())
            throw std::logic_error(QStringLiteral("The stored setting %1 %2.").arg(setting.name(), fault).toStdString());
    }
    for (const OptionBinding& binding : bindings) {
        const StoredSetting& setting = SettingFor(binding.key);
        m_controls[std::size_t(binding.key)] = binding.control;
        // Sliders and spin boxes take their row's minimum and maximum, so they cannot show a value
        // outside the row's bounds.
        if (auto* const* slider = std::get_if<QSlider*>(&binding.control))
            (*slider)->setRange(setting.minimum, setting.maximum);
        else if (auto* const* box = std::get_if<QSpinBox*>(&binding.control))
            (*box)->setRange(setting.minimum, setting.maximum);
        else if (auto* const* option = std::get_if<QRadioButton*>(&binding.control)) {
            // The Tab stop is set now and again on every toggle, whoever causes it, so it keeps
            // following the selection.
            giveGroupOneTabStop(*(*option)->parentWidget());
            connect(*option, &QRadioButton::toggled, this, [this, option = *option] { giveGroupOneTabStop(*option->parentWidget()); });
        }
    }
}

void OptionControls::restore(GuardedSteps& steps, int fromStep, int toStep)
{
    for (const StoredSetting& setting : kSettingsTable) {
        // Only rows restored at start-up whose step lies within fromStep to toStep, inclusive, are
        // restored in this call.
        if (!setting.restoredAtStartUp() || setting.restoreStep < fromStep || setting.restoreStep > toStep)
            continue;
        // Each row runs as its own step, numbered by its restoreStep.
        steps.run(setting.restoreStep, [&] { restoreOne(m_controls[std::size_t(setting.key)], setting); });
    }
}

void OptionControls::restoreOne(const OptionControl& control, const StoredSetting& setting)
{
    // An option button unselected by restoring its partner must stay quiet too.
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    // The signals of every direct child of the control's parent are blocked, not only the
    // control's own. The blockers release them when quiet goes out of scope as the method returns.
    for (QWidget* sibling : WidgetOf(control)->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        quiet.push_back(std::make_unique<QSignalBlocker>(sibling));
    std::visit(Overloaded{
                   [&](QRadioButton* option) {
                       SetSelected(*option, m_settings.readFlag(setting));
                       // The toggled handler that moves the Tab stop is blocked here, so the stop
                       // is moved by hand.
                       giveGroupOneTabStop(*option->parentWidget());
                   },
                   [&](QCheckBox* box) { box->setChecked(m_settings.readFlag(setting)); },
                   [&](QSlider* slider) { slider->setValue(m_settings.readNumber(setting)); },
                   [&](QSpinBox* box) { box->setValue(m_settings.readNumber(setting)); },
                   [&](QComboBox* choice) { choice->setCurrentIndex(m_settings.readNumber(setting)); },
                   [&](QLineEdit* text) { text->setText(m_settings.readText(setting)); },
                   [&](ColourButton* colour) { colour->setColour(m_settings.readColour(setting)); },
               },
               control);
}

void OptionControls::storeChanges()
{
    for (const StoredSetting& setting : kSettingsTable) {
        // Uses the same test as restore, so only rows that have a control get connected.
        if (setting.restoredAtStartUp())
            storeChangesOf(m_controls[std::size_t(setting.key)], setting);
    }
}

// A change goes to the disk together with the others of its moment: a slider dragged or a folder
// typed changes many times a second, and the window must not wait for the disk each time.
void OptionControls::storeChangesOf(const OptionControl& control, const StoredSetting& setting)
{
    // setting is captured by reference; it refers to the row of kSettingsTable that storeChanges
    // passes in.
    const auto storeNumber = [this, &setting](int value) {
        m_settings.writeNumber(setting, value, SaveWhen::Soon);
        emit changed();
    };
    const auto storeText = [this, &setting](const QString& value) {
        m_settings.writeText(setting, value, SaveWhen::Soon);
        emit changed();
    };
    std::visit(Overloaded{
                   [&](QRadioButton* option) {
                       // toggled also fires for the button losing the selection, so only the newly
                       // selected one acts. storeGroupOf then writes every button of the group.
                       connect(option, &QRadioButton::toggled, this, [this, option](bool isSelected) {
                           if (isSelected) {
                               storeGroupOf(*option);
                               emit changed();
                           }
                       });
                   },
                   [&](QCheckBox* box) {
                       // The check box writes its own flag; unlike an option button, it has no
                       // group to update.
                       connect(box, &QCheckBox::toggled, this, [this, &setting](bool checked) {
                           m_settings.writeFlag(setting, checked, SaveWhen::Soon);
                           emit changed();
                       });
                   },
                   [&](QSlider* slider) { connect(slider, &QSlider::valueChanged, this, storeNumber); },
                   [&](QSpinBox* box) { connect(box, &QSpinBox::valueChanged, this, storeNumber); },
                   [&](QComboBox* choice) { connect(choice, &QComboBox::currentIndexChanged, this, storeNumber); },
                   [&](QLineEdit* text) { connect(text, &QLineEdit::textChanged, this, storeText); },
                   [&](ColourButton* colour) { connect(colour, &ColourButton::colourChosen, this, storeText); },
               },
               control);
}

void OptionControls::storeGroupOf(const QRadioButton& option)
{
    for (const StoredSetting& setting : kSettingsTable) {
        QRadioButton* const* member = std::get_if<QRadioButton*>(&m_controls[std::size_t(setting.key)]);
        // Rows with no control hold a null option button and are skipped. For example, with
        // buttons A and B under one parent, selecting B writes False for A and True for B, in
        // table order.
        if (member && *member && (*member)->parentWidget() == option.parentWidget())
            m_settings.writeFlag(setting, (*member)->isChecked(), SaveWhen::Soon);
    }
}

// Qt moves a group's Tab stop only to a button that takes the focus; a selection made by restoring
// or by the program would leave it on a button that is not selected, or on every button.
void OptionControls::giveGroupOneTabStop(const QWidget& group)
{
    const QList<QRadioButton*> options = group.findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    const auto selected = std::find_if(options.begin(), options.end(), [](const QRadioButton* option) { return option->isChecked(); });
    // With no button checked, the group's first child button gets the stop.
    const QRadioButton* stop = selected != options.end() ? *selected : options.first();
    for (QRadioButton* option : options)
        option->setFocusPolicy(option == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

bool OptionControls::selected(SettingKey key) const
{
    // std::get throws std::bad_variant_access when the key's control is not an option button.
    return std::get<QRadioButton*>(m_controls[std::size_t(key)])->isChecked();
}

int OptionControls::number(SettingKey key) const
{
    // A list with no current item reports -1, which is read as 0; kinds that show no number give
    // 0.
    return std::visit(Overloaded{
                          [](const QSlider* slider) { return slider->value(); },
                          [](const QSpinBox* box) { return box->value(); },
                          [](const QComboBox* choice) { return std::max(0, choice->currentIndex()); },
                          [](const auto*) { return 0; },
                      },
                      m_controls[std::size_t(key)]);
}

JoinOptions OptionControls::joinOptions() const
{
    JoinOptions options;
    // Each two-way choice is read from one button of its pair: Option2 selected means vertical,
    // and anything else means horizontal.
    options.orientation = selected(SettingKey::Option2) ? Orientation::Vertical : Orientation::Horizontal;
    options.reduce = selected(SettingKey::Option7);
    options.reducePercent = number(SettingKey::Slider2);
    options.qualityMode = selected(SettingKey::Option22) ? QualityMode::Fixed : QualityMode::SmartDetect;
    options.fixedQuality = number(SettingKey::Slider1);
    options.outputMode = selected(SettingKey::Option4) ? OutputMode::ThisFolder : OutputMode::FolderOfFirstFile;
    options.outputFolder = std::get<QLineEdit*>(m_controls[std::size_t(SettingKey::Text1)])->text();
    // Index 1 of the list means Match; any other index means Keep.
    options.layout.matching = number(SettingKey::LayoutMatching) == 1 ? SizeMatching::Match : SizeMatching::Keep;
    // The list index is cast straight to the enum, so index n becomes the enumerator with value n.
    options.layout.alignment = Alignment(number(SettingKey::LayoutAlignment));
    options.layout.background = std::get<ColourButton*>(m_controls[std::size_t(SettingKey::LayoutBackground)])->colour();
    options.layout.spacing = number(SettingKey::LayoutSpacing);
    options.layout.border = number(SettingKey::LayoutBorder);
    options.layout.columns = number(SettingKey::LayoutColumns);
    options.layout.captions = CaptionKind(number(SettingKey::LayoutCaptions));
    options.layout.captionSize = number(SettingKey::LayoutCaptionSize);
    options.lossless = std::get<QCheckBox*>(m_controls[std::size_t(SettingKey::Lossless)])->isChecked() ? LosslessMode::WhenPossible
                                                                                                       : LosslessMode::Never;
    options.maxSide = number(SettingKey::MaxSide);
    // Widened to qint64 before multiplying, so a large number of kilobytes cannot overflow int;
    // 500 becomes 500000 bytes.
    options.maxBytes = qint64(number(SettingKey::MaxSizeKB)) * 1000;
    options.format = OutputFormat(number(SettingKey::OutputFormat));
    // The page split pairs its mode, taken from one list's index, with the number that goes with
    // it.
    options.pages = {PageSplit(number(SettingKey::PagesMode)), number(SettingKey::PagesValue)};
    options.trimOverlap = std::get<QCheckBox*>(m_controls[std::size_t(SettingKey::TrimOverlap)])->isChecked();
    return options;
}

} // namespace tessaline
