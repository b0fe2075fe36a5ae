#pragma once

// Qt
#include <QGroupBox>

// Local
#include "join/joinoptions.h"
#include "optioncontrols.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

namespace tessaline {

class ColourButton;
class Dialogs;

// The window's "Layout" group: matched sizes, alignment, background colour, spacing, border,
// pictures per row, captions and removing overlaps. Each control is bound to its key in the settings table, which stores and
// restores it (see OptionControls); the group only words its captions for the orientation.
class LayoutGroup : public QGroupBox
{
    Q_OBJECT

public:
    LayoutGroup(Dialogs& dialogs, QWidget* parent);

    // Side by side the pictures share a height and sit at the top, middle or bottom of their row;
    // stacked they share a width and sit left, centre or right.
    void setStacked(bool stacked);
    // Each of the group's controls with the key it shows.
    QList<OptionBinding> bindings() const;

signals:
    // Any of the group's options changed by the user.
    void changed();

private:
    QComboBox* m_matching = nullptr;
    QComboBox* m_alignment = nullptr;
    ColourButton* m_background = nullptr;
    QSpinBox* m_spacing = nullptr;
    QSpinBox* m_border = nullptr;
    QSpinBox* m_columns = nullptr;
    QLabel* m_columnsLabel = nullptr;
    QComboBox* m_captions = nullptr;
    QSpinBox* m_captionSize = nullptr;
    QCheckBox* m_trimOverlap = nullptr;
};

} // namespace tessaline
