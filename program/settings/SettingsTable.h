#pragma once
// The stored settings as one table: the 54 values in the order they are written, each with its
// section, its field, its default and its kind; and the rules by which a stored text becomes a
// field.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "program/modules/ProgramSettings.h"

namespace vantrell::settings {

inline constexpr char kSettingsKey[] = "Software\\Vantrell\\Settings";

using SettingField = std::variant<bool ProgramSettingsRecord::*, int ProgramSettingsRecord::*,
                                  long ProgramSettingsRecord::*, std::string ProgramSettingsRecord::*>;

enum class SettingDefault {
    Text,              // the row's text
    QuarantineFolder,  // the program folder and "\Quarantine"
    ProgramFolder,     // the program folder
    FieldValue,        // the field as it is now, "True" or "False"
    NeverRead,         // the value is written, never read
};

// A switch of the settings page: the command its section's Save sends, its place among that
// command's values, and the movie variable that shows it.
struct PageSwitch {
    const char* command = nullptr;   // none: no switch of the page
    size_t slot = 0;
    const char* variable = nullptr;  // "_root.SM"
};

struct SettingRow {
    const char* section;  // "\General Settings"
    const char* name;     // "Is Save Logs"
    SettingField field;
    SettingDefault kind;
    const char* text;     // the default of kind Text
    bool counter;         // a 16-bit counter that stops at its limit instead of failing
    PageSwitch page{};
};

// The 54 rows in the order SaveSettings writes them.
const std::vector<SettingRow>& SettingsTable();
// The row of a value name; throws when the table has none (a fault of the caller).
const SettingRow& SettingByName(std::string_view sName);
// The switches a section's command sends, in the order of its values.
std::vector<const SettingRow*> PageSwitches(std::string_view sCommand);
// The Boolean setting a movie variable shows; throws when no switch of the page has it.
bool ProgramSettingsRecord::*SwitchOf(std::string_view sVariable);

// The text without blanks and tabs around it.
std::string TrimBlanks(std::string_view sText);

// "True"/"False" in any case, or a number (0 false, any other true); nullopt for anything else.
// Blanks around the text are ignored.
std::optional<bool> ToBoolean(std::string_view sText);
// A decimal number, a fraction rounded half to even, that fits 16 bits; nullopt otherwise.
std::optional<int> ToInteger(std::string_view sText);
// A decimal number rounded half to even and held between -32768 and 32767; nullopt for no number.
std::optional<int> ToSaturatedInteger(std::string_view sText);

// The field as it is stored: "True"/"False", decimal, or the text.
std::string SettingText(const ProgramSettingsRecord& s, const SettingRow& row);
// The text read when the value is missing.
std::string SettingDefaultText(const ProgramSettingsRecord& s, const SettingRow& row);
// Stores a stored text into the field by the reading rules; throws a run-time error (13, type
// mismatch; 6, overflow) and leaves the field as it was when the text does not convert.
void StoreSetting(ProgramSettingsRecord& s, const SettingRow& row, const std::string& sText);

}  // namespace vantrell::settings
