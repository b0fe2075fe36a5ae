/*
 * Modal message boxes, prompts and file, folder and colour choosers over m_window. Each turns its
 * dialog's answer into a string, a flag or a SavedChoice, with an empty string for a cancel. The
 * box texts go through BoxTextForDisplay, and the boxes are widened so that their titles show
 * whole.
 */
#include "qtdialogs.h"

// Qt
#include <QDir>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

// Local
#include "common/apptitle.h"
#include "join/joinoutcome.h"

namespace tessaline {

namespace {
// Every simple box goes through here, so each one gets plain text, LF line breaks and the title
// width.
QMessageBox::StandardButton Ask(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, BoxTextForDisplay(text), buttons, parent);
    box.setTextFormat(Qt::PlainText);
    WidenForTitle(box);
    return QMessageBox::StandardButton(box.exec());
}

QString ShortProductTitle()
{
    return ShortTitle(QLatin1String(kProductName));
}
}

int WidthForTitle(const QWidget& window, const QString& title)
{
    // The window's icon, its close button and the margins of a common title bar.
    constexpr int kTitleBarRoom = 120;
    QFont font = window.font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + kTitleBarRoom;
}

void WidenForTitle(QMessageBox& box)
{
    // A message box sizes itself to its layout when shown; an empty row as wide as the title
    // holds it open.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    // The spacer row spans every column and has no height, so it sets only the least width.
    grid->addItem(new QSpacerItem(WidthForTitle(box, box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

QString BoxTextForDisplay(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // CR LF is replaced first; doing lone CR first would turn each CR LF into two breaks.
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QStringList NameFiltersOf(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList nameFilters;
    // Stepping in pairs drops any label without patterns. For example,
    // "Pictures|*.png;*.jpg|All|*.*|" splits into five parts and gives "Pictures (*.png *.jpg)"
    // and "All (*.*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt takes the patterns from the last parentheses; the label keeps its own.
        nameFilters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return nameFilters;
}

QString OpenDialogAnswer(const QStringList& chosenPaths)
{
    // No path gives an empty string, and one path gives that path with native separators.
    if (chosenPaths.size() <= 1)
        return chosenPaths.isEmpty() ? QString() : QDir::toNativeSeparators(chosenPaths.first());
    const QString folder = QFileInfo(chosenPaths.first()).absolutePath();
    QString answer = QDir::toNativeSeparators(folder);
    for (const QString& path : chosenPaths) {
        const QFileInfo file(path);
        // The first path is listed again by name after its folder. For example, /a/x.png, /a/y.png
        // and /b/z.png give "/a", NUL, "x.png", NUL, "y.png", NUL, "/b/z.png".
        answer += QChar(0) + QDir::toNativeSeparators(file.absolutePath() == folder ? file.fileName() : file.absoluteFilePath());
    }
    return answer;
}

void QtDialogs::showMessage(const QString& text)
{
    Ask(m_window, QMessageBox::NoIcon, ShortProductTitle(), text, QMessageBox::Ok);
}

SavedChoice QtDialogs::showSaved(const QString& text, const QString& savedFile)
{
    QMessageBox box(QMessageBox::NoIcon, ShortProductTitle(), BoxTextForDisplay(SavedBoxText(text, savedFile)),
                    QMessageBox::Ok, m_window);
    box.setTextFormat(Qt::PlainText);
    const QAbstractButton* open = box.addButton(QStringLiteral("Open"), QMessageBox::ActionRole);
    const QAbstractButton* showInFolder = box.addButton(QStringLiteral("Show in Folder"), QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    // The two added buttons are told apart by pointer; any other way of closing the box gives Ok.
    if (box.clickedButton() == open)
        return SavedChoice::Open;
    if (box.clickedButton() == showInFolder)
        return SavedChoice::ShowInFolder;
    return SavedChoice::Ok;
}

void QtDialogs::showError(const QString& text)
{
    Ask(m_window, QMessageBox::Warning, QStringLiteral("Application Error"), text, QMessageBox::Ok);
}

bool QtDialogs::askYesNo(const QString& text)
{
    return Ask(m_window, QMessageBox::NoIcon, ShortProductTitle(), text, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

QString QtDialogs::askText(const QString& prompt, const QString& defaultAnswer)
{
    QInputDialog dialog(m_window);
    dialog.setWindowTitle(ShortProductTitle());
    dialog.setLabelText(BoxTextForDisplay(prompt));
    dialog.setTextValue(defaultAnswer);
    dialog.setMinimumWidth(WidthForTitle(dialog, dialog.windowTitle()));
    // A cancel gives the same empty string as an accepted empty answer.
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

QString QtDialogs::askOpenFiles(const QString& title, const QString& filter, const QString& initialFolder)
{
    QFileDialog dialog(m_window, title);
    // Without a folder of its own the dialog opens wherever any dialog was last.
    if (QFileInfo(initialFolder).isDir())
        dialog.setDirectory(initialFolder);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The filter list then shows the labels alone, without the patterns in parentheses.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(NameFiltersOf(filter));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return OpenDialogAnswer(dialog.selectedFiles());
}

QString QtDialogs::pickFolder(const QString& prompt, const QString& initialFolder)
{
    // A start that is not an existing folder is passed as empty, leaving the start to the dialog.
    const QString start = QFileInfo(initialFolder).isDir() ? initialFolder : QString();
    const QString chosen = QFileDialog::getExistingDirectory(m_window, prompt, start);
    if (chosen.isEmpty())
        return {};
    // cleanPath removes "." and ".." parts, repeated separators and any trailing separator before
    // the separators are made native.
    const QString cleaned = QDir::cleanPath(chosen);
    return QDir::toNativeSeparators(cleaned);
}

QString QtDialogs::chooseColour(const QString& title, const QString& current)
{
    const QColor chosen = QColorDialog::getColor(QColor::fromString(current), m_window, title);
    // A cancel gives an invalid colour and so an empty string; a choice gives the "#rrggbb" form.
    return chosen.isValid() ? chosen.name() : QString();
}

} // namespace tessaline
