/*
 * Reads and writes the program's settings as text in the user's native settings store, under the
 * product's group. Typed reads parse that text, fall back to the setting's default when nothing is
 * stored, and throw StepFailure when the text does not convert or a number is outside the
 * setting's range. Each write is synced at once.
 */
#include "settingsstore.h"

// C++
#include <cmath>
#include <limits>

// Qt
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

// Local
#include "common/apptitle.h"
#include "common/guardedsteps.h"
#include "common/paths.h"

namespace {
const QString kApplication = QStringLiteral("Kestrova");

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

// A fresh QSettings for each read or write, already inside the product's group, so every key is
// looked up under that group.
class Section
{
public:
    Section()
        : m_settings(QSettings::NativeFormat, QSettings::UserScope, kApplication)
    {
        m_settings.beginGroup(QLatin1String(kProductName));
    }
    QSettings* operator->() { return &m_settings; }

private:
    QSettings m_settings;
};
}

// A linear search of kSettingsTable; an unknown key is a StepFailure, never a made-up setting.
const StoredSetting& SettingFor(QStringView key)
{
    for (const StoredSetting& setting : kSettingsTable) {
        if (key == QLatin1String(setting.key.data(), qsizetype(setting.key.size())))
            return setting;
    }
    throw StepFailure(QStringLiteral("There is no setting named %1.").arg(key));
}

QString DefaultOutputFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty())
        throw StepFailure(QStringLiteral("The desktop folder could not be found."));
    // The folder ends with a separator, so a file name can be appended straight onto it.
    return desktop + NativeSeparator();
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
    // Any other text is read as a number. For example, " true " gives true, "0.0" gives false and
    // "2" gives true, while "yes" gives nothing.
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
    // Under the default rounding, "2.5" gives 2 and "3.5" gives 4; "1e10" rounds to a value
    // outside int and is refused.
    if (whole < double(std::numeric_limits<int>::min()) || whole > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(whole);
}

QString SettingsStore::readText(QStringView key, const QString& defaultText) const
{
    Section section;
    const QVariant stored = section->value(key.toString());
    // A key that has never been written gives the caller's default.
    if (!stored.isValid())
        return defaultText;
    // An unquoted comma in a hand-edited file makes the value a list; take back what was typed.
    if (stored.typeId() == QMetaType::QStringList)
        return stored.toStringList().join(QLatin1Char(','));
    return stored.toString();
}

void SettingsStore::writeText(QStringView key, const QString& text)
{
    Section section;
    section->setValue(key.toString(), text);
    // Every choice reaches the disk the moment it is made; nothing is saved at shut-down.
    section->sync();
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
    // The range check comes after conversion, so a stored "7.6" is checked as 8.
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
    // The default is worked out before the store is read, so a desktop-folder default looks the
    // desktop up on every read.
    return readText(setting.name(), DefaultTextOf(setting));
}

void SettingsStore::writeFlag(const StoredSetting& setting, bool flag)
{
    // Flags are stored as the words True and False, which FlagFromText reads back.
    writeText(setting.name(), flag ? QStringLiteral("True") : QStringLiteral("False"));
}

void SettingsStore::writeNumber(const StoredSetting& setting, int number)
{
    writeText(setting.name(), QString::number(number));
}
