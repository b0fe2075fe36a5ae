#include "openanswer.h"

namespace tessaline {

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
        if (parts[i].isEmpty())
            continue;
        // No file name holds the separator, so such a part can only be a path of its own.
        const QString path = parts[i].contains(separator) ? parts[i] : parts.first() + separator + parts[i];
        paths << NormalizePath(path, separator);
    }
    return paths;
}

} // namespace tessaline
