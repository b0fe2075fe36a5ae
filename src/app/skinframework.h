#pragma once

// Qt
#include <QString>

class QWidget;

namespace tessaline {

// The window's optional skin: a Qt style sheet in the file x/o.cjs of the program folder.
class SkinFramework
{
public:
    // Reads the skin file; throws StepFailure when it cannot be read.
    void LoadSkin(const QString& path);
    void ApplyWindow(QWidget& window) const;

    bool loaded() const { return m_loaded; }

private:
    QString m_styleSheet;
    bool m_loaded = false;
};

// x/o.cjs in the program folder.
QString SkinFileIn(const QString& programFolder);

// When the skin file is a file, gives the window and its option buttons, check boxes, frames and
// labels the button-face background, then has the engine load the skin and skin the window.
// Without the file nothing changes and the window stays white.
void ApplySkin(QWidget& window, SkinFramework& engine, const QString& skinFile);

} // namespace tessaline
