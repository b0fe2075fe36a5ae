#include "qtdialogs.h"

// Qt
#include <QMessageBox>

// Local
#include "common/apptitle.h"

namespace {
QMessageBox::StandardButton Ask(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, BoxTextForDisplay(text), buttons, parent);
    box.setTextFormat(Qt::PlainText);
    return QMessageBox::StandardButton(box.exec());
}
}

QString BoxTextForDisplay(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void QtDialogs::showMessage(const QString& text)
{
    Ask(m_window, QMessageBox::NoIcon, ShortTitle(QLatin1String(kProductName)), text, QMessageBox::Ok);
}

void QtDialogs::showError(const QString& text)
{
    Ask(m_window, QMessageBox::Warning, QStringLiteral("Application Error"), text, QMessageBox::Ok);
}

bool QtDialogs::askYesNo(const QString& text)
{
    return Ask(m_window, QMessageBox::NoIcon, ShortTitle(QLatin1String(kProductName)), text,
               QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}
