/*
 * Gives a window an optional style sheet skin: ApplySkin checks that the skin file exists, paints
 * the window and its option buttons, check boxes, group boxes and labels with the button colour,
 * then has SkinFramework read the sheet and set it.
 */
#include "skinframework.h"

// Qt
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QWidget>

// Local
#include "common/guardedsteps.h"
#include "common/paths.h"

namespace tessaline {

namespace {
void UseButtonFace(QWidget& widget)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    widget.setPalette(palette);
    // Without auto-fill the widget leaves its background unpainted, so the copied colour would not
    // show.
    widget.setAutoFillBackground(true);
}
}

void SkinFramework::LoadSkin(const QString& path)
{
    QFile file(path);
    // On failure the exception leaves m_loaded and any earlier sheet unchanged.
    if (!file.open(QIODevice::ReadOnly))
        throw StepFailure(QStringLiteral("The skin file %1 cannot be read: %2").arg(path, file.errorString()));
    m_styleSheet = QString::fromUtf8(file.readAll());
    m_loaded = true;
}

void SkinFramework::ApplyWindow(QWidget& window) const
{
    if (m_loaded)
        window.setStyleSheet(m_styleSheet);
}

QString SkinFileIn(const QString& programFolder)
{
    return programFolder + NativeSeparator() + QStringLiteral("x") + NativeSeparator() + QStringLiteral("o.cjs");
}

void ApplySkin(QWidget& window, SkinFramework& engine, const QString& skinFile)
{
    if (!QFileInfo(skinFile).isFile())
        return;
    UseButtonFace(window);
    // findChildren searches the whole tree, so nested controls are included.
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (qobject_cast<QRadioButton*>(control) || qobject_cast<QCheckBox*>(control)
            || qobject_cast<QGroupBox*>(control) || qobject_cast<QLabel*>(control))
            UseButtonFace(*control);
    }
    // The palettes are already changed when a read failure throws from here.
    engine.LoadSkin(skinFile);
    engine.ApplyWindow(window);
}

} // namespace tessaline
