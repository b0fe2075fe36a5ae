#pragma once

// C++
#include <array>
#include <limits>
#include <optional>
#include <string_view>

// Qt
#include <QList>
#include <QMap>
#include <QString>

namespace tessaline {

class Dialogs;

// How a stored text is read back.
enum class SettingForm {
    Flag,   // "True" / "False"; reading also accepts a decimal number, non-zero meaning true
    Number, // a whole number in decimal, within the row's bounds
    Text,   // stored unchanged
    Colour, // a colour name or "#rrggbb"
};

// Where the default of an absent key comes from.
enum class SettingDefault {
    Given,         // the row's default text
    DesktopFolder, // DefaultOutputFolder(), worked out when the key is read
};

// One row of the settings table: every stored key is listed here exactly once, and reading,
// writing and restoring at start-up all walk this table instead of repeating key names.
struct StoredSetting
{
    std::string_view key; // also the objectName of the control it belongs to, if any
    SettingForm form;
    SettingDefault defaultFrom;
    std::string_view defaultText;
    int minimum = 0; // bounds of a Number
    int maximum = 0;
    int restoreStep = 0; // the start-up step that restores the control; 0 when start-up does not
    // A lower bound of earlier versions: a stored Number from it up to the minimum is read as the
    // minimum, without a message, so values those versions stored keep working.
    int readAsMinimumFrom = std::numeric_limits<int>::max();

    QString name() const { return QString::fromLatin1(key.data(), qsizetype(key.size())); }
    bool restoredAtStartUp() const { return restoreStep != 0; }
};

// The order matters: start-up restores the controls in this order, and its error box reports the
// step numbers given here. Each option pair is written in this order too (Option21 before
// Option22, ...), so both keys of a group always hold one "True" and one "False".
inline constexpr std::array<StoredSetting, 21> kSettingsTable{{
    {"Option1", SettingForm::Flag, SettingDefault::Given, "1", 0, 0, 136},
    {"Option2", SettingForm::Flag, SettingDefault::Given, "0", 0, 0, 138},
    {"Option6", SettingForm::Flag, SettingDefault::Given, "1", 0, 0, 140},
    {"Option7", SettingForm::Flag, SettingDefault::Given, "0", 0, 0, 142},
    // A picture reduced to 0 % has no pixels left; 0 was once stored, and now means 1.
    {"Slider2", SettingForm::Number, SettingDefault::Given, "40", 1, 100, 144, 0},
    {"Text1", SettingForm::Text, SettingDefault::DesktopFolder, "", 0, 0, 146},
    {"Option21", SettingForm::Flag, SettingDefault::Given, "1", 0, 0, 148},
    {"Option22", SettingForm::Flag, SettingDefault::Given, "0", 0, 0, 150},
    {"Slider1", SettingForm::Number, SettingDefault::Given, "85", 0, 100, 152},
    {"Option4", SettingForm::Flag, SettingDefault::Given, "1", 0, 0, 164},
    {"Option3", SettingForm::Flag, SettingDefault::Given, "0", 0, 0, 166},
    // The scrambled list of sample files; empty means it still has to be built.
    {"Snapshot", SettingForm::Text, SettingDefault::Given, "", 0, 0, 0},
    // The extension last asked for by "Add All JPG File(s) In Folder", without its dot.
    {"Extension", SettingForm::Text, SettingDefault::Given, "jpg", 0, 0, 0},
    // The folder files were last added from, by "Add All" or "Add JPG File(s)": both open there.
    // Then the output folder chosen last with "...", where it opens when the box names no folder.
    {"LastFolder", SettingForm::Text, SettingDefault::Given, "", 0, 0, 0},
    {"LastFolderDot", SettingForm::Text, SettingDefault::Given, "", 0, 0, 0},
    // The layout group. Matching: 0 keep sizes, 1 same height (width). Alignment: 0 start,
    // 1 centre, 2 end. Columns: pictures per row (column), 0 all in one line.
    {"LayoutMatching", SettingForm::Number, SettingDefault::Given, "0", 0, 1, 176},
    {"LayoutAlignment", SettingForm::Number, SettingDefault::Given, "0", 0, 2, 178},
    {"LayoutBackground", SettingForm::Colour, SettingDefault::Given, "white", 0, 0, 180},
    {"LayoutSpacing", SettingForm::Number, SettingDefault::Given, "0", 0, 1000, 182},
    {"LayoutBorder", SettingForm::Number, SettingDefault::Given, "0", 0, 1000, 184},
    {"LayoutColumns", SettingForm::Number, SettingDefault::Given, "0", 0, 1000, 186},
}};

// The row of a key; throws StepFailure for a key that is not in the table.
const StoredSetting& SettingFor(QStringView key);

// The user's desktop folder followed by the separator; where it does not exist, the pictures
// folder, and failing that the home folder.
QString DefaultOutputFolder();

// The default of a row as text (the desktop folder for Text1).
QString DefaultTextOf(const StoredSetting& setting);

// Conversions of stored texts; nothing for a text that cannot be converted.
std::optional<bool> FlagFromText(const QString& text);
std::optional<int> NumberFromText(const QString& text);

// What can be wrong with the settings file as a whole, as opposed to one value in it.
enum class SettingsFileProblem {
    None,
    CannotRead,  // the file is there but cannot be opened: the stored values cannot be used
    Damaged,     // some lines cannot be parsed: they are skipped, and dropped at the next write
    CannotWrite, // a write did not reach the disk: the store keeps it until a later write succeeds
};

// The per-user settings store: application "Kestrova", section "Tessaline", one text per key.
// Every write re-reads the file first, so keys written meanwhile by another running copy or by
// hand are kept, and reaches the disk at once; nothing deletes a key, and a read never writes
// anything. A problem with the file itself is told to the user once, when it first shows, and
// again only after an operation has gone through cleanly in between; the store never throws for
// it, since writes run in handlers that have no error handling of their own.
class SettingsStore
{
public:
    // Tells file problems on standard error only.
    SettingsStore() = default;
    // Tells file problems in a message box.
    explicit SettingsStore(Dialogs& dialogs);

    QString readText(QStringView key, const QString& defaultText) const;
    void writeText(QStringView key, const QString& text);

    // Reads a row in its form, with the row's default; throws StepFailure for a stored text that
    // cannot be converted or a number outside the row's bounds.
    bool readFlag(const StoredSetting& setting) const;
    int readNumber(const StoredSetting& setting) const;
    QString readText(const StoredSetting& setting) const;
    QString readColour(const StoredSetting& setting) const;

    void writeFlag(const StoredSetting& setting, bool flag);
    void writeNumber(const StoredSetting& setting, int number);

    // The file that holds the settings on this platform.
    static QString fileName();

private:
    void note(SettingsFileProblem problem) const;

    Dialogs* m_dialogs = nullptr;
    // The problems told since the last clean operation; reads are const but still tell.
    mutable QList<SettingsFileProblem> m_told;
    // Writes that did not reach the disk: reads answer with them, and every write retries them.
    QMap<QString, QString> m_unsaved;
};

} // namespace tessaline
