/*
 * Test helpers that build file-system fixtures straight through Qt and POSIX calls: trees written
 * as relative paths, entries named by raw bytes, pipes, sockets and large trees of empty files,
 * plus their removal. Every maker reports trouble by failing the running test through the QTest
 * macros, which return from the helper at once, so later entries are not made.
 */
#include "foldertree.h"

// C++
#include <filesystem>

// POSIX
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Qt
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace tessaline {

void MakeFolderTree(const QString& root, const QStringList& relativePaths)
{
    const QDir rootDir(root);
    const QLatin1String arrow(" -> ");
    for (const QString& relative : relativePaths) {
        // The part before " -> " names the entry; for a plain file or folder it is the whole text.
        const QString path = rootDir.filePath(relative.section(arrow, 0, 0));
        if (relative.contains(arrow)) {
            QVERIFY2(rootDir.mkpath(QFileInfo(path).path()), qPrintable(path));
            // Everything after the first arrow is the target, so "a -> b -> c" links a to "b ->
            // c", written as given and never resolved.
            const QByteArray target = QFile::encodeName(relative.section(arrow, 1));
            QVERIFY2(symlink(target.constData(), QFile::encodeName(path).constData()) == 0, qPrintable(path));
            continue;
        }
        if (relative.endsWith(QLatin1Char('/'))) {
            // A trailing "/" makes this a folder, made with its parents relative to root.
            QVERIFY2(rootDir.mkpath(relative), qPrintable(path));
            continue;
        }
        QVERIFY2(rootDir.mkpath(QFileInfo(path).path()), qPrintable(path));
        QFile file(path);
        // Opening for writing makes the file empty, and empties a file already there.
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    }
}

QByteArray MakeEntryNamedByBytes(const QString& folder, const QByteArray& name)
{
    QByteArray path = QFile::encodeName(folder);
    if (!path.endsWith('/'))
        path += '/';
    path += name;
    // A failed open returns -1, which close also rejects, so both cases come out as not made.
    const bool made = name.endsWith('/') ? mkdir(path.constData(), 0755) == 0
                                         : close(open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644)) == 0;
    // The name is shown percent-encoded since its bytes need not be text; the path is returned
    // either way.
    if (!made)
        QTest::qFail(qPrintable(QStringLiteral("cannot make ") + QString::fromLatin1(path.toPercentEncoding("/"))),
                     __FILE__, __LINE__);
    return path;
}

void MakeFifo(const QString& path)
{
    QVERIFY2(mkfifo(QFile::encodeName(path).constData(), 0644) == 0, qPrintable(path));
}

void MakeSocket(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    // The strict comparison leaves at least one byte of the zeroed address as the closing zero.
    QVERIFY2(size_t(bytes.size()) < sizeof(address.sun_path), qPrintable(path));
    std::copy(bytes.begin(), bytes.end(), address.sun_path);
    const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(descriptor >= 0);
    const bool bound = bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    // Closing before the check keeps the descriptor from leaking on failure; the bound socket file
    // stays on disk with nothing listening.
    close(descriptor);
    QVERIFY2(bound, qPrintable(path));
}

void RemoveFolderTree(const QString& root)
{
    std::error_code ignored;
    // The error_code overload reports failures there instead of throwing, and they are dropped;
    // links are removed, not followed.
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(root).toStdString()), ignored);
}

void MakeLargeTree(const QString& root, int folders, int filesPerFolder)
{
    for (int folder = 0; folder < folders; ++folder) {
        // For example two folders and three files each give f0 and f1, each holding p0.jpg to
        // p2.jpg: six files.
        const QByteArray path = QFile::encodeName(root) + "/f" + QByteArray::number(folder);
        QVERIFY2(QDir().mkpath(QFile::decodeName(path)), path.constData());
        for (int file = 0; file < filesPerFolder; ++file) {
            const QByteArray name = path + "/p" + QByteArray::number(file) + ".jpg";
            const int descriptor = open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            QVERIFY2(descriptor >= 0, name.constData());
            close(descriptor);
        }
    }
}

QStringList PathsBelow(const QString& root, const QStringList& relativePaths)
{
    QStringList paths;
    // Plain concatenation adds no separator: "/tmp/r/" and "a.jpg" give "/tmp/r/a.jpg".
    for (const QString& relative : relativePaths)
        paths << root + relative;
    return paths;
}

} // namespace tessaline
