#include "settingsstore.h"

// C++
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

// POSIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>

// Local
#include "common/apptitle.h"
#include "common/dialogs.h"
#include "common/guardedsteps.h"
#include "common/paths.h"
#include "join/layoutcolour.h"

namespace tessaline {

namespace {
const QString kApplication = QStringLiteral("Kestrova");
// How long the writes of the window's option changes wait to go to the disk together.
constexpr int kSaveSoonMs = 200;

// A number text as a double: surrounding blanks are allowed, the decimal point is always ".".
std::optional<double> DecimalFromText(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString CannotConvert(const StoredSetting& setting, const QString& stored, const char* expected)
{
    return QStringLiteral("Type mismatch: the stored value \"%1\" of %2 is not %3.")
        .arg(stored, setting.name(), QLatin1String(expected));
}

const QString kNotARegularFile = QStringLiteral("it is not a regular file");

// Why the settings file cannot be read, "" when it can be or is not there yet. A named pipe or a
// device in its place would hold the program at its first read, before any window: it is refused
// by its kind and never opened, and a file is opened without blocking, so that one swapped in
// meanwhile is not waited on either.
QString ReadRefusal(const QString& fileName)
{
    const QByteArray native = QFile::encodeName(fileName);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0)
        return errno == ENOENT ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return kNotARegularFile;
    const int descriptor = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    ::close(descriptor);
    return {};
}

// One access to the store. Opening it re-reads the file when it changed since the last access
// of this process, which is what keeps a second running copy's writes.
class Section
{
public:
    // The settings object reads the file as it is made, so a file that is no regular file never
    // gets one: it is neither read nor written.
    Section()
        : m_readRefusal(ReadRefusal(SettingsStore::fileName()))
    {
        if (!usable())
            return;
        m_settings.emplace(QSettings::NativeFormat, QSettings::UserScope, kApplication);
        m_settings->beginGroup(QLatin1String(kProductName));
    }
    QSettings* operator->() { return &*m_settings; }
    bool usable() const { return m_readRefusal != kNotARegularFile; }

    // Parses every line, so that a damaged line shows in the status and not only at the next write.
    SettingsFileProblem check()
    {
        if (usable())
            m_settings->allKeys();
        return problem();
    }

    SettingsFileProblem problem() const
    {
        if (!usable())
            return SettingsFileProblem::CannotRead;
        switch (m_settings->status()) {
        case QSettings::NoError:
            return SettingsFileProblem::None;
        case QSettings::FormatError:
            return SettingsFileProblem::Damaged;
        case QSettings::AccessError:
            break;
        }
        // Opening also retries writes that failed before, so an access error of a file that can
        // be read is a write that still cannot be made.
        return ReadRefusal(SettingsStore::fileName()).isEmpty() ? SettingsFileProblem::CannotWrite
                                                            : SettingsFileProblem::CannotRead;
    }

    // A write that fails is the write's problem, even when the file cannot be read either.
    SettingsFileProblem writeProblem() const
    {
        return !usable() || m_settings->status() == QSettings::AccessError ? SettingsFileProblem::CannotWrite : problem();
    }

private:
    QString m_readRefusal;
    std::optional<QSettings> m_settings;
};

// Why the settings file cannot be written, as far as the file system tells.
QString WriteRefusal(const QString& fileName)
{
    if (ReadRefusal(fileName) == kNotARegularFile)
        return kNotARegularFile;
    QFile file(fileName);
    if (file.exists() && !file.open(QIODevice::ReadWrite))
        return file.errorString();
    // The file is replaced by a new one made beside it, so its folder must take new files.
    const QString folder = QFileInfo(fileName).absolutePath();
    QTemporaryFile probe(folder + QStringLiteral("/.tessaline-XXXXXX"));
    if (!probe.open())
        return QStringLiteral("its folder %1 cannot take new files: %2").arg(folder, probe.errorString());
    return QStringLiteral("the system refused the write");
}

QString ProblemText(SettingsFileProblem problem, const QString& fileName)
{
    switch (problem) {
    case SettingsFileProblem::None:
        break;
    case SettingsFileProblem::CannotRead:
        return QStringLiteral("The settings file %1 cannot be read (%2). The saved options are not used.")
            .arg(fileName, ReadRefusal(fileName));
    case SettingsFileProblem::Damaged:
        return QStringLiteral("The settings file %1 has lines that cannot be read. They are skipped, and left out "
                              "when the options are saved next.")
            .arg(fileName);
    case SettingsFileProblem::CannotWrite:
        return QStringLiteral("Your choice could not be saved: the settings file %1 cannot be written (%2). "
                              "It is kept while %3 runs and saved with a later choice once the file can be "
                              "written.")
            .arg(fileName, WriteRefusal(fileName), QLatin1String(kProductName));
    }
    return {};
}
}

QString DefaultOutputFolder()
{
    // The platform names a desktop folder even where none was ever made (a server, a minimal
    // install); a first join must not fail there, so the first folder that exists is taken.
    for (const auto location : {QStandardPaths::DesktopLocation, QStandardPaths::PicturesLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (FolderExists(folder))
            return folder + NativeSeparator();
    }
    return QDir::homePath() + NativeSeparator();
}

QString DefaultTextOf(const StoredSetting& setting)
{
    if (setting.defaultFrom == SettingDefault::DesktopFolder)
        return DefaultOutputFolder();
    return QString::fromLatin1(setting.defaultText.data(), qsizetype(setting.defaultText.size()));
}

std::optional<bool> FlagFromText(const QString& text)
{
    const QString word = text.trimmed();
    if (word.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (const std::optional<double> number = DecimalFromText(word))
        return *number != 0.0;
    return std::nullopt;
}

std::optional<int> NumberFromText(const QString& text)
{
    const std::optional<double> number = DecimalFromText(text);
    if (!number)
        return std::nullopt;
    // A fraction is rounded half to even, as an assignment to a whole-number property does.
    const double whole = std::nearbyint(*number);
    if (whole < double(std::numeric_limits<int>::min()) || whole > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(whole);
}

SettingsStore::SettingsStore()
    : SettingsStore(nullptr)
{
}

SettingsStore::SettingsStore(Dialogs& dialogs)
    : SettingsStore(&dialogs)
{
}

SettingsStore::SettingsStore(Dialogs* dialogs)
    : m_dialogs(dialogs)
{
    m_saveSoon.setSingleShot(true);
    m_saveSoon.setInterval(kSaveSoonMs);
    QObject::connect(&m_saveSoon, &QTimer::timeout, &m_saveSoon, [this] { save(); });
}

SettingsStore::~SettingsStore()
{
    // The program is ending and its window is gone: a problem goes to standard error.
    m_dialogs = nullptr;
    if (!m_unsaved.isEmpty())
        save();
}

QString SettingsStore::fileName()
{
    // Where the settings object of the user's scope keeps the section of this organisation name,
    // worked out without making one: making it reads the file.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
        + kApplication + QStringLiteral(".conf");
}

void SettingsStore::note(SettingsFileProblem problem) const
{
    if (problem == SettingsFileProblem::None) {
        // A write problem lasts until the unsaved choices reach the disk, whatever reads show.
        m_told.removeIf([this](SettingsFileProblem told) {
            return told != SettingsFileProblem::CannotWrite || m_unsaved.isEmpty();
        });
        return;
    }
    if (m_told.contains(problem))
        return;
    m_told << problem;
    const QString text = ProblemText(problem, fileName());
    if (m_dialogs)
        m_dialogs->showMessage(text);
    else
        qWarning().noquote() << text;
}

QString SettingsStore::readStored(const QString& name, const QString& defaultText) const
{
    Section section;
    note(section.check());
    if (m_unsaved.contains(name))
        return m_unsaved.value(name);
    if (!section.usable())
        return defaultText;
    const QVariant stored = section->value(name);
    if (!stored.isValid())
        return defaultText;
    // An unquoted comma in a hand-edited file makes the value a list; take back what was typed.
    if (stored.typeId() == QMetaType::QStringList)
        return stored.toStringList().join(QLatin1Char(','));
    return stored.toString();
}

void SettingsStore::writeText(const StoredSetting& setting, const QString& text, SaveWhen when)
{
    m_unsaved.insert(setting.name(), text);
    if (when == SaveWhen::Now)
        save();
    else if (!m_saveSoon.isActive())
        m_saveSoon.start();
}

void SettingsStore::save()
{
    m_saveSoon.stop();
    // The status of a QSettings object keeps its first error, so the file is checked by one
    // access and written by another: a damaged line must not hide a write that failed.
    const SettingsFileProblem before = Section().check();
    if (before != SettingsFileProblem::None)
        note(before);
    Section section;
    if (section.usable()) {
        for (auto unsaved = m_unsaved.cbegin(); unsaved != m_unsaved.cend(); ++unsaved)
            section->setValue(unsaved.key(), unsaved.value());
        section->sync();
    }
    const SettingsFileProblem after = section.writeProblem();
    if (after != SettingsFileProblem::CannotWrite)
        m_unsaved.clear();
    if (after != SettingsFileProblem::None || before == SettingsFileProblem::None)
        note(after);
}

bool SettingsStore::readFlag(const StoredSetting& setting) const
{
    const QString stored = readText(setting);
    const std::optional<bool> flag = FlagFromText(stored);
    if (!flag)
        throw StepFailure(CannotConvert(setting, stored, "True, False or a number"));
    return *flag;
}

int SettingsStore::readNumber(const StoredSetting& setting) const
{
    const QString stored = readText(setting);
    const std::optional<int> number = NumberFromText(stored);
    if (!number)
        throw StepFailure(CannotConvert(setting, stored, "a whole number"));
    if (*number >= setting.readAsMinimumFrom && *number < setting.minimum)
        return setting.minimum;
    if (*number < setting.minimum || *number > setting.maximum)
        throw StepFailure(QStringLiteral("Invalid property value: the stored value %1 of %2 is outside %3 to %4.")
                              .arg(*number)
                              .arg(setting.name())
                              .arg(setting.minimum)
                              .arg(setting.maximum));
    return *number;
}

QString SettingsStore::readText(const StoredSetting& setting) const
{
    return readStored(setting.name(), DefaultTextOf(setting));
}

QString SettingsStore::readColour(const StoredSetting& setting) const
{
    const QString stored = readText(setting);
    if (!IsLayoutColour(stored))
        throw StepFailure(CannotConvert(setting, stored, "a colour name or #rrggbb"));
    return stored;
}

void SettingsStore::writeFlag(const StoredSetting& setting, bool flag, SaveWhen when)
{
    writeText(setting, flag ? QStringLiteral("True") : QStringLiteral("False"), when);
}

void SettingsStore::writeNumber(const StoredSetting& setting, int number, SaveWhen when)
{
    writeText(setting, QString::number(number), when);
}

} // namespace tessaline
