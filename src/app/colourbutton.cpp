/*
 * Shows a colour as a swatch and its text on a push button, starting from the join background. A
 * click asks the dialogs for a colour and shows and announces it only when one is returned and it
 * differs.
 */
#include "colourbutton.h"

// Qt
#include <QPixmap>

// Local
#include "common/dialogs.h"
#include "join/joinoptions.h"

namespace tessaline {

ColourButton::ColourButton(Dialogs& dialogs, const QString& dialogTitle, QWidget* parent)
    : QPushButton(parent)
    , m_dialogs(dialogs)
    , m_dialogTitle(dialogTitle)
{
    setColour(QLatin1String(kJoinBackground));
    connect(this, &QPushButton::clicked, this, &ColourButton::choose);
}

void ColourButton::setColour(const QString& colour)
{
    m_colour = colour;
    // The swatch takes the icon size at the moment of the call, so it fills the icon slot exactly.
    QPixmap swatch(iconSize());
    swatch.fill(QColor::fromString(colour));
    setIcon(QIcon(swatch));
    setText(colour);
}

void ColourButton::choose()
{
    const QString chosen = m_dialogs.chooseColour(m_dialogTitle, m_colour);
    // An empty answer counts as cancelled.
    if (chosen.isEmpty() || chosen == m_colour)
        return;
    setColour(chosen);
    emit colourChosen(chosen);
}

} // namespace tessaline
