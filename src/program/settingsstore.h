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
#include <QTimer>

// Local
#include "settingkey.h"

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
    SettingKey key;
    std::string_view storedName; // the key in the file, also the objectName of its control
    SettingForm form;
    SettingDefault defaultFrom;
    std::string_view defaultText;
    int minimum = 0; // bounds of a Number
    int maximum = 0;
    int restoreStep = 0; // the start-up step that restores the control; 0 when start-up does not
    // A lower bound of earlier versions: a stored Number from it up to the minimum is read as the
    // minimum, without a message, so values those versions stored keep working.
    int readAsMinimumFrom = std::numeric_limits<int>::max();

    QString name() const { return QString::fromLatin1(storedName.data(), qsizetype(storedName.size())); }
    bool restoredAtStartUp() const { return restoreStep != 0; }
};

// The order matters: start-up restores the controls in this order, and its error box reports the
// step numbers given here. Each option pair is written in this order too (Option21 before
// Option22, ...), so both keys of a group always hold one "True" and one "False".
inline constexpr std::array<StoredSetting, kSettingCount> kSettingsTable{{
    {SettingKey::Option1, "Option1", SettingForm::Flag, SettingDefault::Given, "1", 0, 0, 136},
    {SettingKey::Option2, "Option2", SettingForm::Flag, SettingDefault::Given, "0", 0, 0, 138},
    {SettingKey::Option6, "Option6", SettingForm::Flag, SettingDefault::Given, "1", 0, 0, 140},
    {SettingKey::Option7, "Option7", SettingForm::Flag, SettingDefault::Given, "0", 0, 0, 142},
    // A picture reduced to 0 % has no pixels left; 0 was once stored, and now means 1.
    {SettingKey::Slider2, "Slider2", SettingForm::Number, SettingDefault::Given, "40", 1, 100, 144, 0},
    {SettingKey::Text1, "Text1", SettingForm::Text, SettingDefault::DesktopFolder, "", 0, 0, 146},
    {SettingKey::Option21, "Option21", SettingForm::Flag, SettingDefault::Given, "1", 0, 0, 148},
    {SettingKey::Option22, "Option22", SettingForm::Flag, SettingDefault::Given, "0", 0, 0, 150},
    {SettingKey::Slider1, "Slider1", SettingForm::Number, SettingDefault::Given, "85", 0, 100, 152},
    {SettingKey::Option4, "Option4", SettingForm::Flag, SettingDefault::Given, "1", 0, 0, 164},
    {SettingKey::Option3, "Option3", SettingForm::Flag, SettingDefault::Given, "0", 0, 0, 166},
    // The scrambled list of sample files; empty means it still has to be built.
    {SettingKey::Snapshot, "Snapshot", SettingForm::Text, SettingDefault::Given, "", 0, 0, 0},
    // The extension last asked for by "Add All JPG File(s) In Folder", without its dot.
    {SettingKey::Extension, "Extension", SettingForm::Text, SettingDefault::Given, "jpg", 0, 0, 0},
    // The folder files were last added from, by "Add All" or "Add JPG File(s)": both open there.
    // Then the output folder chosen last with "...", where it opens when the box names no folder.
    {SettingKey::LastFolder, "LastFolder", SettingForm::Text, SettingDefault::Given, "", 0, 0, 0},
    {SettingKey::LastFolderDot, "LastFolderDot", SettingForm::Text, SettingDefault::Given, "", 0, 0, 0},
    // The layout group. Matching: 0 keep sizes, 1 same height (width). Alignment: 0 start,
    // 1 centre, 2 end. Columns: pictures per row (column), 0 all in one line.
    {SettingKey::LayoutMatching, "LayoutMatching", SettingForm::Number, SettingDefault::Given, "0", 0, 1, 176},
    {SettingKey::LayoutAlignment, "LayoutAlignment", SettingForm::Number, SettingDefault::Given, "0", 0, 2, 178},
    {SettingKey::LayoutBackground, "LayoutBackground", SettingForm::Colour, SettingDefault::Given, "white", 0, 0, 180},
    {SettingKey::LayoutSpacing, "LayoutSpacing", SettingForm::Number, SettingDefault::Given, "0", 0, 1000, 182},
    {SettingKey::LayoutBorder, "LayoutBorder", SettingForm::Number, SettingDefault::Given, "0", 0, 1000, 184},
    {SettingKey::LayoutColumns, "LayoutColumns", SettingForm::Number, SettingDefault::Given, "0", 0, 1000, 186},
    // Join by copying the photos' blocks whenever they allow it.
    {SettingKey::Lossless, "Lossless", SettingForm::Flag, SettingDefault::Given, "1", 0, 0, 190},
    // The sharing group: the longest side in pixels, 0 for no limit.
    {SettingKey::MaxSide, "MaxSide", SettingForm::Number, SettingDefault::Given, "0", 0, 65500, 192},
    // The size limit in kilobytes of 1000 bytes, 0 for none.
    {SettingKey::MaxSizeKB, "MaxSizeKB", SettingForm::Number, SettingDefault::Given, "0", 0, 2000000, 194},
    // The layout's captions: 0 none, 1 file name, 2 number, 3 file name without extension.
    {SettingKey::LayoutCaptions, "LayoutCaptions", SettingForm::Number, SettingDefault::Given, "0", 0, 3, 196},
    // The captions' text height in pixels of the joined picture.
    {SettingKey::LayoutCaptionSize, "LayoutCaptionSize", SettingForm::Number, SettingDefault::Given, "24", 6, 200, 198},
    // The format the join is saved as: 0 JPEG, 1 PNG, 2 WebP, 3 lossless WebP.
    {SettingKey::OutputFormat, "OutputFormat", SettingForm::Number, SettingDefault::Given, "0", 0, 3, 200},
    // Overlapping pictures joined with each overlap, and a fixed header or footer, taken once.
    {SettingKey::TrimOverlap, "TrimOverlap", SettingForm::Flag, SettingDefault::Given, "0", 0, 0, 202},
    // Pages: 0 the joined picture whole, 1 pages of at most PagesValue pixels, 2 PagesValue pages.
    {SettingKey::PagesMode, "PagesMode", SettingForm::Number, SettingDefault::Given, "0", 0, 2, 204},
    {SettingKey::PagesValue, "PagesValue", SettingForm::Number, SettingDefault::Given, "5000", 1, 65500, 206},
}};

// Row i holds the key numbered i, so finding a row is indexing the table.
constexpr bool RowsFollowTheKeys()
{
    for (std::size_t row = 0; row < kSettingsTable.size(); ++row) {
        if (kSettingsTable[row].key != SettingKey(row))
            return false;
    }
    return true;
}
static_assert(RowsFollowTheKeys(), "the settings table has one row per key, in the order of SettingKey");

constexpr const StoredSetting& SettingFor(SettingKey key)
{
    return kSettingsTable[std::size_t(key)];
}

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

// When a write goes to the disk.
enum class SaveWhen {
    Now,
    // Within a moment, together with the other writes of that moment: the window's option
    // changes, which follow each other quickly and must not wait for the disk on every step.
    Soon,
};

// The per-user settings store: application "Kestrova", section "Tessaline", one text per key.
// Every save re-reads the file first, so keys written meanwhile by another running copy or by
// hand are kept; nothing deletes a key, and a read never writes anything. A write kept for a
// moment is answered by reads at once, and saved by save(), by the store's destruction or when
// its moment is up, whichever comes first. A problem with the file itself is told to the user
// once, when it first shows, and again only after an operation has gone through cleanly in
// between; the store never throws for it, since writes run in handlers that have no error
// handling of their own.
class SettingsStore
{
public:
    // Tells file problems on standard error only.
    SettingsStore();
    // Tells file problems in a message box, until the store is destroyed.
    explicit SettingsStore(Dialogs& dialogs);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Reads a row in its form, with the row's default; throws StepFailure for a stored text that
    // cannot be converted or a number outside the row's bounds.
    bool readFlag(const StoredSetting& setting) const;
    int readNumber(const StoredSetting& setting) const;
    QString readText(const StoredSetting& setting) const;
    QString readColour(const StoredSetting& setting) const;

    void writeFlag(const StoredSetting& setting, bool flag, SaveWhen when = SaveWhen::Now);
    void writeNumber(const StoredSetting& setting, int number, SaveWhen when = SaveWhen::Now);
    void writeText(const StoredSetting& setting, const QString& text, SaveWhen when = SaveWhen::Now);
    // Saves the writes that are not on the disk yet.
    void save();

    // The file that holds the settings on this platform.
    static QString fileName();

private:
    explicit SettingsStore(Dialogs* dialogs);
    QString readStored(const QString& name, const QString& defaultText) const;
    void note(SettingsFileProblem problem) const;

    Dialogs* m_dialogs = nullptr;
    // The problems told since the last clean operation; reads are const but still tell.
    mutable QList<SettingsFileProblem> m_told;
    // Writes that are not on the disk: kept for a moment, or refused by it. Reads answer with
    // them, and every save retries them.
    QMap<QString, QString> m_unsaved;
    QTimer m_saveSoon;
};

} // namespace tessaline
