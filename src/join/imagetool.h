#pragma once

// Qt
#include <QByteArray>
#include <QString>
#include <QStringList>

class GuardedSteps;
struct JoinEnvironment;

// The image tool and its configuration, written into the temporary folder for each join and
// removed after it. The tool reads the configuration beside it because it is started with
// MAGICK_CONFIGURE_PATH pointing at that folder.
class ImageToolFiles
{
public:
    explicit ImageToolFiles(const JoinEnvironment& environment);

    const QString& folder() const { return m_folder; }
    QString toolPath() const;
    QStringList configPaths() const;
    QStringList allPaths() const;

    // Writes the tool and its configuration unless files of those names are already there; a file
    // that is there is used only when nobody else can have changed it. Numbered steps 128 to 146.
    void provision(GuardedSteps& steps) const;

private:
    void provideFile(const QString& path, const QByteArray& bytes, bool executable) const;

    QString m_folder;
    QString m_toolSource;
    bool m_folderIsPrivate;
};

// "64" on a 64-bit system, "32" otherwise.
QString GetAddressWidth();

// The bytes of the image tool from its source file. Throws StepFailure when it cannot be read.
QByteArray ImageToolPayload(const QString& toolSource);

// Writes the bytes to a new file; throws StepFailure when that fails.
void WriteBytesToFile(const QByteArray& bytes, const QString& path, bool executable);

// True when the file is a regular file (not a link) owned by this user and writable by nobody else;
// otherwise false with the reason in *reason.
bool IsTrustedToolFile(const QString& path, QString* reason);
