#pragma once

// Qt
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace tessaline {

// A private settings store, home and desktop folder for one test program. QSettings fixes the
// config folder on first use, so the sandbox must exist before the application object.
class SettingsSandbox
{
public:
    SettingsSandbox()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_folder.path()));
        // Folders the program falls back to (pictures, home) are then the sandbox's too.
        QDir(m_folder.path()).mkpath(QStringLiteral("home"));
        qputenv("HOME", QFile::encodeName(homeFolder()));
        QDir(m_folder.path()).mkpath(QStringLiteral("Desk top"));
        QFile userDirs(m_folder.filePath(QStringLiteral("user-dirs.dirs")));
        userDirs.open(QIODevice::WriteOnly);
        userDirs.write("XDG_DESKTOP_DIR=\"" + QFile::encodeName(desktopFolder()) + "\"\n");
    }

    QString desktopFolder() const { return m_folder.filePath(QStringLiteral("Desk top")); }
    QString homeFolder() const { return m_folder.filePath(QStringLiteral("home")); }
    QString configFile() const { return m_folder.filePath(QStringLiteral("Kestrova.conf")); }

    void clear()
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kestrova"));
        settings.clear();
    }

    // Puts a text into the store as a hand edit would.
    void plant(const QString& key, const QString& text)
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kestrova"));
        settings.setValue(QStringLiteral("Tessaline/") + key, text);
    }

    // The "key=value" lines of the section as they are in the file on disk.
    QStringList linesOnDisk() const
    {
        QFile file(configFile());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        QStringList lines;
        bool inSection = false;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1Char('[')))
                inSection = line == QLatin1String("[Tessaline]");
            else if (inSection && line.contains(QLatin1Char('=')))
                lines << line;
        }
        return lines;
    }

    // The value of a key as written in the file; a null text when the key is absent.
    QString onDisk(const QString& key) const
    {
        for (const QString& line : linesOnDisk()) {
            if (line.startsWith(key + QLatin1Char('=')))
                return line.mid(key.size() + 1);
        }
        return {};
    }

private:
    QTemporaryDir m_folder;
};

// The main() of a test class that takes the settings sandbox: the sandbox is made before the
// application, so nothing reads the user's own settings.
template <typename TestClass, typename Application>
int RunSandboxedTest(int argc, char* argv[])
{
    SettingsSandbox sandbox;
    Application application(argc, argv);
    TestClass test(sandbox);
    return QTest::qExec(&test, argc, argv);
}

} // namespace tessaline
