#include "openanswer.h"

QStringList PathsFromOpenAnswer(const QString& answer, QChar separator)
{
    if (answer.isEmpty())
        return {};
    const QStringList parts = answer.split(QChar::Null);
    if (parts.size() == 1)
        return parts;
    QStringList paths;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        // A NUL at the end names no file, so it must not turn the folder itself into an entry.
        if (!parts[i].isEmpty())
            paths << NormalizePath(parts.first() + separator + parts[i], separator);
    }
    return paths;
}
