#pragma once

// Qt
#include <QPushButton>

namespace tessaline {

class Dialogs;

// A button that shows a colour and its name, and lets the user pick another through the colour
// dialog. The colour is kept as text: a name or "#rrggbb", as the join and the settings store
// take it.
class ColourButton : public QPushButton
{
    Q_OBJECT

public:
    ColourButton(Dialogs& dialogs, const QString& dialogTitle, QWidget* parent);

    const QString& colour() const { return m_colour; }
    // Shows the colour without telling anyone: restoring is no change by the user.
    void setColour(const QString& colour);

signals:
    // A colour chosen by the user.
    void colourChosen(const QString& colour);

private:
    void choose();

    Dialogs& m_dialogs;
    QString m_dialogTitle;
    QString m_colour;
};

} // namespace tessaline
