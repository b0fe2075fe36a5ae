#pragma once

// Qt
#include <QGroupBox>

// Local
#include "optioncontrols.h"

class QComboBox;
class QSpinBox;

namespace tessaline {

// The window's "Sharing" group: the longest side the joined picture may have, the most its file
// may take, and the pages a long one is cut into. Each control is
// bound to its key in the settings table, which stores and restores it (see OptionControls).
class SharingGroup : public QGroupBox
{
    Q_OBJECT

public:
    explicit SharingGroup(QWidget* parent);

    // Each of the group's controls with the key it shows.
    QList<OptionBinding> bindings() const;
    // Sets the longest side as the user would, so that it is stored.
    void setMaxSide(int pixels);
    // Sets pages of at most this many pixels as the user would, so that it is stored.
    void setPageLength(int pixels);

private:
    QSpinBox* m_maxSide = nullptr;
    QSpinBox* m_maxSize = nullptr;
    QComboBox* m_pagesMode = nullptr;
    QSpinBox* m_pagesValue = nullptr;
};

} // namespace tessaline
