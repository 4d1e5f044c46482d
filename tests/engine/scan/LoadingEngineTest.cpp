/*
 * Tests the definitions loader end to end. Plain definitions text is built in the record format,
 * enciphered with the definitions pass phrase and written as Def1.vd1 and Def2.vd1 on a
 * TestMachine. A LoadingEngine then loads it, and the tests check the records and fields in the
 * thread's ModuleState, the structure tables, and the lines in the session and error logs.
 * ModuleState is reset in SetUp and TearDown. Within a test it carries over between loads, so the
 * case loops clear it themselves before each case.
 */
#include "engine/scan/LoadingEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/DefinitionsText.h"
#include "common/EngineConfig.h"
#include "common/ErrorTrap.h"
#include "common/modFileFolder.h"
#include "components/DefinitionsCipher.h"
#include "engine/platform/EngineModuleState.h"
#include "os/registry/Registry.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::SetSetting;
using vantrell::test::TurnOnLogs;
using vantrell::test::TestMachine;

// The folder handed to DataBasePath; the loader reads both definitions files from it.
const char* const kDefs = "C:\\Program Files\\Vantrell\\";
const char* const kDef1 = "C:\\Program Files\\Vantrell\\Def1.vd1";
const char* const kDef2 = "C:\\Program Files\\Vantrell\\Def2.vd1";
// Logs the tests read back as CRLF lines: session progress goes to the first, numbered errors to
// the second.
const char* const kSessionLog = "C:\\Logs\\Scan Session.txt";
const char* const kErrorLog = "C:\\Logs\\Errors.txt";
// The ASCII unit separator, which splits the elements of the header tables and of each record's
// text.
const char S = '\x1F';
// Patterns for the date and 12-hour time that the loader stamps into log lines; they are matched
// with std::regex, never compared as text.
const std::string kDate = R"(\d{1,2}/\d{1,2}/\d{4})";
const std::string kTime = R"(\d{1,2}:\d{2}:\d{2} (AM|PM))";

// Formats n zero-padded to at least five digits, e.g. Len5(6) gives "00006". The 8-byte buffer
// holds up to seven digits, so only n below 100000 gives the exact five-digit length the format
// expects.
std::string Len5(size_t n) {
    char text[8];
    std::snprintf(text, sizeof text, "%05zu", n);
    return text;
}

// Frames one record as its five-digit length, the text and a newline. The length excludes the
// newline, so Record("abc") is "00003abc\n".
std::string Record(const std::string& text) { return Len5(text.size()) + text + "\n"; }

// A record's text: element 0, the five texts, element 6, then value and code pairs.
std::string RecordText(const std::string& name, const std::vector<std::string>& valuesAndCodes = {}) {
    // Element 0 and the trailing "y" are filler. The name, type and description land in the
    // record's Name, type and Desc, which the worked cases check against "01 Spyware" and "About "
    // + name.
    std::string text =
        std::string("x") + S + name + S + "01 Spyware" + S + "02 High" + S + "0" + S + "About " + name + S + "y";
    for (const auto& part : valuesAndCodes) text += S + part;
    return text;
}

// Header block 2 with the field table as table 3, fields 1 to 20.
std::string Tables() {
    // Each entry starts with a four-digit code: two digits for the element, then two for the
    // table. "0002action" is element 0 of table 2, and "0101Low" is element 1 of table 1.
    std::string block = std::string("0000record type") + S + "0001level" + S + "0101Low" + S + "0002action" + S +
                        "0003field type" + S;
    // Adds elements 1 to 20 of table 3, e.g. e = 5 gives "0503Field 5". Element 0 "0003field type"
    // makes table 3 the field table, so each loaded record gets 21 fields, indices 0 to 20.
    for (int e = 1; e <= 20; ++e) {
        char code[8];
        std::snprintf(code, sizeof code, "%02d03", e);
        block += code + std::string("Field ") + std::to_string(e) + S;
    }
    return block;
}

// Lays out the first file: a separator, then header block 1 ("header", length "00006"), then the
// length and text of the tables block, then the records. Only the first file carries a header; the
// second holds bare records.
std::string FirstText(const std::string& tables, const std::string& records) {
    return S + Len5(6) + "header" + Len5(tables.size()) + tables + records;
}

// Splits on CRLF and drops any text after the last CRLF, so an empty or missing log gives no
// lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
        lines.push_back(text.substr(start, at - start));
    }
    return lines;
}

// Names of the records loaded into this thread's module state, in load order.
std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& record : ModuleState().DBThreats.Records()) names.push_back(record.Name);
    return names;
}

// Every file under a folder, with its size.
std::set<std::string> Tree(const fs::path& folder) {
    // Collects the path of every regular file below the folder; sizes are not recorded.
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files.insert(entry.path().string());
    }
    return files;
}

// Each test runs on its own TestMachine with logging turned on and the definitions folder created
// on the host.
class LoadingEngineTest : public ::testing::Test {
protected:
    // The module state is reset before InitEnginePlatform so that no records or flags from an
    // earlier test on this thread reach the new one.
    void SetUp() override {
        ModuleState() = EngineModuleState{};
        InitEnginePlatform();
        TurnOnLogs(m);
        fs::create_directories(m.Host("C:\\Program Files\\Vantrell"));
    }
    // Clears the thread's state again and detaches the error reporter so later tests in the binary
    // start bare.
    void TearDown() override {
        ModuleState() = EngineModuleState{};
        vantrell::SetErrorReporter(nullptr);
    }

    // Writes text as the loader expects to find it: enciphered under the definitions pass phrase
    // at the given Windows path. An ASSERT failure here ends only this helper, not the calling
    // test.
    void Seal(const char* windowsPath, const std::string& text) const {
        vantrell::DefinitionsCipher cipher;
        ASSERT_TRUE(cipher.SetKey(vantrell::DefinitionsPassPhrase()));
        std::string error, enciphered;
        ASSERT_TRUE(cipher.Encipher(text, enciphered, error)) << error;
        m.WriteFile(windowsPath, enciphered);
    }

    // A fresh engine pointed at the definitions folder. IntializeDB returns false in every case
    // these tests drive, including missing and damaged files, so success shows only in the state
    // and the logs.
    void Load() {
        LoadingEngine engine;
        engine.DataBasePath(kDefs);
        EXPECT_FALSE(engine.IntializeDB());
    }

    // Returns an empty string for an absent file, so a missing log reads as zero lines.
    std::string Read(const char* windowsPath) const {
        return fs::exists(m.Host(windowsPath)) ? m.ReadFile(windowsPath) : std::string();
    }

    // The simulated machine; Host maps a Windows path to its file in the test's folder.
    TestMachine m;
};

// Expected values of one field of one loaded record. The test prepends the "" placeholder that
// every field holds as element 0.
struct FieldValues {
    size_t record;
    int field;
    std::vector<std::string> values;  // from element 1
};

// One load: the plain texts sealed as Def1 and Def2, the record names expected in order, selected
// fields, and the start of each error line.
struct WorkedCase {
    const char* name;
    std::string first;
    std::string second;
    std::vector<std::string> names;
    std::vector<FieldValues> fields;
    std::vector<std::string> errors;  // what each error-log line holds, in order
};

// Runs each worked case through a full load. Each case checks the structure of every record, the
// listed fields and the exact error lines.
TEST_F(LoadingEngineTest, WorkedCasesOfTheTextThroughTheLoader) {
    const std::string tables = Tables();
    const std::string plain = RecordText("Plain");
    // Bare records with no header block, used as the second file. Record "Three" puts
    // "HKCU\\Three" into field 14.
    const std::string second = Record(RecordText("Two")) + Record(RecordText("Three", {"HKCU\\Three", "14"}));
    // In "values in order", field 1 gets an empty value through code "01", and field 2 gets none.
    // In "two stray characters", the error position is counted from 1: separator 1, length 5,
    // header 6, length 5, the tables, the record, plus 1 to reach the first '#'.
    const WorkedCase cases[] = {
        {"no values: every field the placeholder alone", FirstText(tables, Record(plain)), "", {"Plain"}, {}, {}},
        {"values in order, repeated values kept, code 13xyz names field 13",
         FirstText(tables, Record(RecordText("A", {"a.exe", "15", "b.exe", "15", "a.exe", "15", "HKLM\\X", "13xyz",
                                                   "", "01"}))),
         "",
         {"A"},
         {{0, 15, {"a.exe", "b.exe", "a.exe"}}, {0, 13, {"HKLM\\X"}}, {0, 1, {""}}, {0, 2, {}}},
         {}},
        {"bad field codes drop their value only",
         FirstText(tables, Record(RecordText("B", {"v1", "x1", "v2", "7", "v3", "21", "v4", "20", "v5"}))),
         "",
         {"B"},
         {{0, 20, {"v4"}}},
         {"Error Number: 13, Description: Type mismatch - Def1.vd1 at position",
          "Error Number: 13, Description: Type mismatch - Def1.vd1 at position",
          "Error Number: 9, Description: Subscript out of range - Def1.vd1 at position",
          "Error Number: 9, Description: Subscript out of range - Def1.vd1 at position"}},
        {"records of the second file follow those of the first", FirstText(tables, Record(RecordText("One"))),
         second,
         {"One", "Two", "Three"},
         {{2, 14, {"HKCU\\Three"}}},
         {}},
        {"a first file without records: the second file's records from index 0", FirstText(tables, ""),
         second,
         {"Two", "Three"},
         {{1, 14, {"HKCU\\Three"}}},
         {}},
        {"one stray character after the last record is ignored",
         FirstText(tables, Record(RecordText("A")) + "#"), "", {"A"}, {}, {}},
        {"two stray characters start a record whose length is no number",
         FirstText(tables, Record(RecordText("A")) + "##"),
         "",
         {"A"},
         {},
         {"Error Number: 13, Description: Type mismatch - Def1.vd1 at position " +
          std::to_string(1 + 5 + 6 + 5 + tables.size() + Record(RecordText("A")).size() + 1)}},
        {"a record running past the end keeps the records before it",
         FirstText(tables, Record(RecordText("A")) + "00999" + RecordText("Cut")),
         second,
         {"A", "Two", "Three"},
         {},
         {"Error Number: 62, Description: Input past end of file - Def1.vd1 at position"}},
        {"a header length that is not five digits: nothing is read, not even the second file",
         S + std::string("0006header") + Len5(tables.size()) + tables + Record(plain),
         second,
         {},
         {},
         {"Error Number: 13, Description: Type mismatch - Def1.vd1 at position 2: the length of header block 1"}},
        {"an empty first text",
         "",
         second,
         {},
         {},
         {"Error Number: 62, Description: Input past end of file - Def1.vd1"}},
        {"a second file with a bad record length", FirstText(tables, Record(plain)),
         "12345",
         {"Plain"},
         {},
         {"Error Number: 62, Description: Input past end of file - Def2.vd1 at position 1, record 1"}},
    };
    // Each case reseals both files and clears the records and the error log first. The session log
    // keeps growing, but these cases do not read it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleState().DBThreats.clear();
        fs::remove(m.Host(kErrorLog));
        Seal(kDef1, c.first);
        Seal(kDef2, c.second);
        Load();
        EXPECT_EQ(Names(), c.names);
        for (const auto& record : ModuleState().DBThreats.Records()) {
            // Twenty-one fields, from the 20 elements of field table 3 plus index 0, and each
            // holds at least the placeholder.
            ASSERT_EQ(record.Fields.size(), 21u);
            for (const auto& field : record.Fields) ASSERT_FALSE(field.sValues.empty());
            EXPECT_EQ(record.type, "01 Spyware");
            EXPECT_EQ(record.Desc, "About " + record.Name);
        }
        for (const auto& f : c.fields) {
            ASSERT_LT(f.record, ModuleState().DBThreats.size());
            // The loader keeps "" as element 0 of every field, so the expected list is the
            // placeholder followed by the values in file order.
            std::vector<std::string> expected = {""};
            expected.insert(expected.end(), f.values.begin(), f.values.end());
            EXPECT_EQ(ModuleState().DBThreats.Record(f.record).Fields[static_cast<size_t>(f.field)].sValues, expected)
                << "field " << f.field;
        }
        // The line count must match exactly, so an extra or a missing error fails the case.
        const auto lines = Lines(Read(kErrorLog));
        ASSERT_EQ(lines.size(), c.errors.size()) << Read(kErrorLog);
        for (size_t i = 0; i < lines.size(); ++i) {
            // rfind with position 0 is a prefix test; the tail of each line varies (position,
            // record, date).
            EXPECT_EQ(lines[i].rfind(c.errors[i], 0), 0u) << lines[i];
            EXPECT_NE(lines[i].find(", Function: BDezilaitnI : On : "), std::string::npos) << lines[i];
        }
    }
}

// Checks header codes shorter than four digits and which table becomes the field table. It also
// checks how the field count follows from that table.
TEST_F(LoadingEngineTest, ShortHeaderNumbersAndTheTablesKept) {
    // "3field type" is element 0 of table 3 but keeps its digit in the name, so it is no field
    // table; the later "0004field type" is. "104" names element 1 of table 4.
    const std::string tables = std::string("0000record type") + S + "3field type" + S + "0004field type" + S +
                               "104one" + S + "0204two" + S + "12" + S + "tail";
    Seal(kDef1, FirstText(tables, Record(RecordText("A", {"v", "02", "w", "03"}))));
    Seal(kDef2, "");
    LoadingEngine engine;
    engine.DataBasePath(kDefs);
    engine.IntializeDB();
    const auto structures = engine.GetStructures();
    // Thirteen tables are returned; index 12 holds the bare "12".
    ASSERT_EQ(structures.size(), 13u);
    EXPECT_EQ(structures[3].sValues, std::vector<std::string>{"3field type"});
    // A full code is stripped from the stored text ("0204two" becomes "two"), but a short one
    // keeps its digits ("104one").
    EXPECT_EQ(structures[4].sValues, (std::vector<std::string>{"field type", "104one", "two"}));
    EXPECT_EQ(structures[12].sValues, std::vector<std::string>{"12"});
    ASSERT_EQ(Names(), std::vector<std::string>{"A"});
    // Table 4 has elements 0 to 2, so records get three fields. Value "v" with code 02 lands in
    // field 2, while "w" with code 03 is dropped with error 9.
    EXPECT_EQ(ModuleState().DBThreats.Record(0).Fields.size(), 3u);
    EXPECT_EQ(ModuleState().DBThreats.Record(0).Fields[2].sValues, (std::vector<std::string>{"", "v"}));
    EXPECT_NE(Read(kErrorLog).find("Error Number: 9, Description: Subscript out of range - Def1.vd1"),
              std::string::npos);
}

// A full two-file load. The folder set on one engine is visible to every engine on the thread,
// records and flags live in per-thread state, and no deciphered copy touches the disk.
TEST_F(LoadingEngineTest, ACompleteLoadLeavesNoPlainCopyAndFillsTheThreadState) {
    Seal(kDef1, FirstText(Tables(), Record(RecordText("One"))));
    Seal(kDef2, Record(RecordText("Two")));
    const auto before = Tree(m.Folder() / "drive_c");

    LoadingEngine first;
    first.DataBasePath(kDefs);
    // No DataBasePath call on this engine: it reads the folder set through `first`.
    LoadingEngine second;  // shares the thread's folder and definitions
    EXPECT_EQ(second.DataBasePath(), kDefs);
    EXPECT_FALSE(second.IntializeDB());
    EXPECT_EQ(Names(), (std::vector<std::string>{"One", "Two"}));
    EXPECT_FALSE(ModuleState().bDBNotFound);
    EXPECT_FALSE(modFileFolder::DirPaths().Windows.empty());

    // Nothing new on the machine but the session log: no plain copy, not even a deleted-later one
    // under another name.
    auto after = Tree(m.Folder() / "drive_c");
    after.erase(m.Host(kSessionLog).string());
    for (const auto& file : after) {
        if (before.count(file) == 0) ADD_FAILURE() << "new file " << file;
    }
    // Checked by name as well, since the tree comparison would pass had such a file been removed
    // again.
    EXPECT_FALSE(fs::exists(m.Host("C:\\Program Files\\Vantrell\\Def1.vd11")));
    EXPECT_FALSE(fs::exists(m.Host(kErrorLog)));

    const auto lines = Lines(Read(kSessionLog));
    ASSERT_EQ(lines.size(), 3u) << Read(kSessionLog);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("Start Session\\.\\.\\." + kTime + " : " + kDate))) << lines[0];
    EXPECT_EQ(lines[1], "Start Loading Data Base...");
    EXPECT_EQ(lines[2], "Data Base Loaded Sucessfuly.");

    // Another thread sees none of it, and its load does not touch this thread's.
    std::thread other([] {
        EXPECT_TRUE(ModuleState().DBThreats.empty());
        EXPECT_TRUE(LoadingEngine().DataBasePath().empty());
    });
    other.join();
    EXPECT_EQ(ModuleState().DBThreats.size(), 2u);

    // A reload starts again from index 0.
    Seal(kDef2, "");
    // With Def2 now empty, only "One" remains. The reload replaces the records rather than
    // appending to them.
    first.IntializeDB();
    EXPECT_EQ(Names(), std::vector<std::string>{"One"});
}

// Files of megabytes: the parse gives back the text it has read while it goes on; every record
// and value still comes through as written, the last ones too.
TEST_F(LoadingEngineTest, FilesOfMegabytesLoadEveryRecordAndValue) {
    // Each record has four value and code pairs. Field 1 gets two values, field 2 one, and field
    // 14 a key padded with 60 'k's, so the values are longer than short strings.
    const auto records = [](const std::string& prefix, size_t count) {
        std::string text;
        for (size_t i = 0; i < count; ++i) {
            const std::string n = prefix + std::to_string(i);
            text += Record(RecordText(n, {"file" + n + ".exe", "01", "Folder " + n, "02", "file" + n + "b.exe", "01",
                                          "HKEY_LOCAL_MACHINE\\Software\\" + n + std::string(60, 'k'), "14"}));
        }
        return text;
    };
    constexpr size_t kFirst = 40000;
    constexpr size_t kSecond = 20000;
    const std::string first = FirstText(Tables(), records("A", kFirst));
    // 40000 such records pass 6 MiB (6 << 20 bytes), a size the assertion enforces before anything
    // is loaded.
    ASSERT_GT(first.size(), size_t{6} << 20);
    Seal(kDef1, first);
    Seal(kDef2, records("B", kSecond));
    Load();

    const auto& loaded = ModuleState().DBThreats;
    ASSERT_EQ(loaded.size(), kFirst + kSecond);
    // Spot checks at the first record, the middle, the last record of Def1, the first of Def2 and
    // the very last. These catch loss at the seam between files and at the end of the text.
    for (size_t r : {size_t{0}, kFirst / 2, kFirst - 1, kFirst, kFirst + kSecond - 1}) {
        const std::string n = (r < kFirst ? "A" : "B") + std::to_string(r < kFirst ? r : r - kFirst);
        SCOPED_TRACE(n);
        EXPECT_EQ(loaded.Name(r), n);
        EXPECT_EQ(loaded.Desc(r), "About " + n);
        EXPECT_EQ(loaded.Values(r, 1).Copy(), (std::vector<std::string>{"", "file" + n + ".exe", "file" + n + "b.exe"}));
        EXPECT_EQ(loaded.Values(r, 2).Copy(), (std::vector<std::string>{"", "Folder " + n}));
        EXPECT_EQ(loaded.Values(r, 14).Copy(),
                  (std::vector<std::string>{"", "HKEY_LOCAL_MACHINE\\Software\\" + n + std::string(60, 'k')}));
    }
    EXPECT_FALSE(fs::exists(m.Host(kErrorLog))) << Read(kErrorLog);
}

// Removes Def1 after a good load. The loader should flag the missing database, log it and quit,
// and keep the records it already held.
TEST_F(LoadingEngineTest, TheFirstFileMissing) {
    Seal(kDef1, FirstText(Tables(), Record(RecordText("Kept"))));
    Seal(kDef2, "");
    Load();
    // Removing the session log makes the next load's lines start at index 0: the session start,
    // then the three asserted lines.
    fs::remove(m.Host(kSessionLog));
    fs::remove(m.Host(kDef1));

    // Only the error log's date is required; the time after it is optional in the pattern.
    Load();
    EXPECT_TRUE(ModuleState().bDBNotFound);
    EXPECT_EQ(Names(), std::vector<std::string>{"Kept"});  // what the thread held stays
    const auto lines = Lines(Read(kSessionLog));
    ASSERT_EQ(lines.size(), 4u) << Read(kSessionLog);
    EXPECT_EQ(lines[1], "Start Loading Data Base...");
    EXPECT_EQ(lines[2], "Data Base File is not Found...");
    EXPECT_EQ(lines[3], "Quit Session...");
    EXPECT_TRUE(std::regex_match(Read(kErrorLog),
                                 std::regex("Error Number: 1010, Description: DataBase File is not exist\\. - , "
                                            "Function: BDezilaitnI : On : " +
                                            kDate + "( " + kTime + ")?\r\n")))
        << Read(kErrorLog);

    // Nothing clears the flag, not even a later complete load.
    Seal(kDef1, FirstText(Tables(), Record(RecordText("Back"))));
    // Def2 is still sealed empty from above, so the only record is "Back" from Def1.
    Load();
    EXPECT_TRUE(ModuleState().bDBNotFound);
    EXPECT_EQ(Names(), std::vector<std::string>{"Back"});
}

// A definitions file that is there but cannot be used stops every later scan, as a missing first
// file does, and the logs say which file and why; only a missing second file lets the load go on.
TEST_F(LoadingEngineTest, ADamagedFileStopsTheLoadAsAMissingOneDoes) {
    // Each case starts from two good files and damages one of them. The changed byte sits at
    // offset 60 and the cut removes the last 20 bytes.
    enum class Damage { FlipByte, Truncate, Empty, Random, Missing, NoHeader };
    const struct {
        const char* name;
        const char* file;
        Damage damage;
        std::string sessionLine;  // the start of the line after "Start Loading Data Base..."
        std::string errorLine;    // the start of the first error-log line
    } cases[] = {
        {"a changed byte in the first file", kDef1, Damage::FlipByte,
         "Data Base File is damaged: Def1.vd1: the definitions file fails authentication",
         "Error Number: 1011, Description: The definitions file cannot be deciphered: Def1.vd1: the definitions "
         "file fails authentication"},
        {"the first file cut short", kDef1, Damage::Truncate, "Data Base File is damaged: Def1.vd1: ",
         "Error Number: 1011, Description: The definitions file cannot be deciphered: Def1.vd1: "},
        {"the first file emptied", kDef1, Damage::Empty,
         "Data Base File is damaged: Def1.vd1: not a definitions file",
         "Error Number: 1011, Description: The definitions file cannot be deciphered: Def1.vd1: not a definitions"},
        {"the first file random", kDef1, Damage::Random, "Data Base File is damaged: Def1.vd1: not a definitions file",
         "Error Number: 1011, Description: The definitions file cannot be deciphered: Def1.vd1: not a definitions"},
        {"the first file without a header", kDef1, Damage::NoHeader, "Data Base File is damaged: Def1.vd1: ",
         "Error Number: "},
        {"a changed byte in the second file", kDef2, Damage::FlipByte,
         "Data Base File is damaged: Def2.vd1: the definitions file fails authentication",
         "Error Number: 1011, Description: The definitions file cannot be deciphered: Def2.vd1: "},
        {"the second file emptied", kDef2, Damage::Empty, "Data Base File is damaged: Def2.vd1: not a definitions",
         "Error Number: 1011, Description: The definitions file cannot be deciphered: Def2.vd1: "},
        {"the second file missing", kDef2, Damage::Missing, "Data Base Loaded Sucessfuly.",
         "Error Number: 53, Description: File not found - Unable to decrypt th the Defintions file, Function: "
         "eliFtpyrceD"},
    };
    // Both the flag and both logs are reset per case, so each case sees exactly two or three
    // session lines after its own start.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleState().DBThreats.clear();
        ModuleState().bDBNotFound = false;
        fs::remove(m.Host(kErrorLog));
        fs::remove(m.Host(kSessionLog));
        Seal(kDef1, FirstText(Tables(), Record(RecordText("One"))));
        Seal(kDef2, Record(RecordText("Two")));
        const fs::path host = m.Host(c.file);
        // Measured after sealing, so Truncate and Random work from the enciphered size.
        const auto size = fs::file_size(host);
        switch (c.damage) {
        case Damage::FlipByte: {
            std::fstream file(host, std::ios::in | std::ios::out | std::ios::binary);
            // Flip the byte rather than overwrite it: a fixed value can equal what is there.
            file.seekg(60);
            const int byte = file.get();
            file.seekp(60);
            file.put(static_cast<char>(byte ^ 0xFF));
            break;
        }
        case Damage::Truncate: fs::resize_file(host, size - 20); break;
        case Damage::Empty: fs::resize_file(host, 0); break;
        case Damage::Random: {
            std::string noise(size, '\0');
            // Deterministic noise of the same length: byte i is (i * 131 + 7) % 251, so reruns see
            // the same content.
            for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 131 + 7) % 251);
            m.WriteFile(c.file, noise);
            break;
        }
        case Damage::Missing: fs::remove(host); break;
        case Damage::NoHeader: Seal(c.file, "no header here"); break;
        }
        Load();
        // A damaged file in either position clears the records and stops the load. A missing Def2
        // only logs error 53 and keeps "One" from Def1.
        const bool stops = c.damage != Damage::Missing;
        EXPECT_EQ(ModuleState().bDBNotFound, stops);
        EXPECT_EQ(Names(), stops ? std::vector<std::string>{} : std::vector<std::string>{"One"});
        const auto session = Lines(Read(kSessionLog));
        // A stopped load adds "Quit Session..." as a fourth line; a continued one ends with the
        // success line.
        ASSERT_EQ(session.size(), stops ? 4u : 3u) << Read(kSessionLog);
        EXPECT_EQ(session[1], "Start Loading Data Base...");
        EXPECT_EQ(session[2].rfind(c.sessionLine, 0), 0u) << session[2];
        if (stops) {
            EXPECT_EQ(session[3], "Quit Session...");
        }
        const auto errors = Lines(Read(kErrorLog));
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].rfind(c.errorLine, 0), 0u) << errors[0];
    }
}

// With "Is Save Logs" set to False, a load that would write an error and session lines leaves no
// log file. The test checks the configured paths, the drive root and the definitions folder.
TEST_F(LoadingEngineTest, WithSaveLogsOffALoadWritesNoLog) {
    SetSetting("Is Save Logs", "False");
    Load();  // the first file is missing: an error and four session lines, none written
    EXPECT_TRUE(ModuleState().bDBNotFound);
    EXPECT_FALSE(fs::exists(m.Host(kSessionLog)));
    EXPECT_FALSE(fs::exists(m.Host(kErrorLog)));
    EXPECT_FALSE(fs::exists(m.Host("C:\\Scan Session.txt")));
    EXPECT_FALSE(fs::exists(m.Host("C:\\Program Files\\Vantrell\\Errors.txt")));
}

// Loads the real definitions built into the build tree. The test is skipped unless ctest supplies
// VANTRELL_BUILD and the build produced Def1.vd1.
TEST_F(LoadingEngineTest, TheShippedDefinitionsLoadWithoutAnError) {
    const char* build = std::getenv("VANTRELL_BUILD");
    if (build == nullptr) GTEST_SKIP() << "run through ctest";
    const fs::path resources = fs::path(build) / "resources";
    if (!fs::exists(resources / "Def1.vd1")) GTEST_SKIP() << "no shipped definitions built";
    fs::copy_file(resources / "Def1.vd1", m.Host(kDef1));
    fs::copy_file(resources / "Def2.vd1", m.Host(kDef2));
    Load();
    EXPECT_FALSE(ModuleState().DBThreats.empty());
    // The shipped field table gives 51 fields per record, against the 21 of the test tables.
    EXPECT_EQ(ModuleState().DBThreats.Record(0).Fields.size(), 51u);
    EXPECT_FALSE(fs::exists(m.Host(kErrorLog))) << Read(kErrorLog);
}

// Setting NormalLogFilePath updates the error log object's ErrLogPath for this thread.
TEST_F(LoadingEngineTest, NormalLogFilePathSetsTheThreadsErrLogPath) {
    LoadingEngine engine;
    engine.NormalLogFilePath("C:\\Logs\\Other.txt");
    EXPECT_EQ(engine.NormalLogFilePath(), "C:\\Logs\\Other.txt");
    EXPECT_EQ(ErrorLogObject().ErrLogPath(), "C:\\Logs\\Other.txt");
    // The text still lands in the session log, followed by CRLF, and not in the path set above.
    engine.SaveLogString("From the results page");
    EXPECT_EQ(Read(kSessionLog), "From the results page\r\n");
}

}  // namespace
