#include "layoutcolour.h"

// Qt
#include <QColor>
#include <QRegularExpression>

namespace tessaline {

bool IsLayoutColour(const QString& text)
{
    static const QRegularExpression kForm(QStringLiteral("^(#[0-9A-Fa-f]{6}|[A-Za-z]+)$"));
    // "transparent" is one of Qt's names, but a JPEG has nothing to show through.
    return kForm.match(text).hasMatch() && QColor::isValidColorName(text) && QColor::fromString(text).alpha() == 255;
}

QString ToolColour(const QString& colour)
{
    return QColor::fromString(colour).name();
}

} // namespace tessaline
