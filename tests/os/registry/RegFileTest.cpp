/*
 * Exercises the .reg reader and writer on a test registry: text is parsed into RegFileContent,
 * applied by ApplyRegFile or ImportRegFile, and written back by ExportRegFile. Each test then
 * compares either the exported text byte for byte or the stored type and data. Each test first
 * builds a TestMachine, whose Folder() holds the files it writes. Refused input is checked by its
 * return code, by the "line N:" text of the error where there is a file, and by the registry being
 * left without any key of that input.
 */
#include "os/registry/RegFile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "os/types/CodePage1252.h"
#include "os/registry/Registry.h"
#include "os/types/WinError.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

using namespace win;
using vantrell::test::DeleteKeyTree;
using vantrell::test::ExportKey;
using vantrell::test::KeyThere;
using vantrell::test::PutText;
using vantrell::test::TestMachine;
using vantrell::test::ValueThere;

namespace {

// Reads in binary mode so that \r\n pairs reach the comparison unchanged; a file that cannot be
// opened reads as an empty string.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Type and data of a value; type 0xFFFF when it is not there.
std::pair<DWORD, std::string> ValueOf(const std::string& keyPath, const char* name) {
    // A path that will not split into root and subkey, or a key that will not open, gives the same
    // 0xFFFF marker as a missing value, so tests can check absence with .first alone.
    HKEY root = nullptr;
    std::string subKey;
    HKEY key = nullptr;
    if (!SplitRegistryPath(keyPath, root, subKey) || RegOpenKeyEx(root, subKey.c_str(), 0, KEY_READ, &key) != 0)
        return {0xFFFF, ""};
    DWORD type = 0, size = 0;
    std::pair<DWORD, std::string> out{0xFFFF, ""};
    // The first query passes no buffer and only learns the size; the second fills a buffer of that
    // size.
    if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) == 0) {
        std::string data(size, '\0');
        RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        // The data keeps whatever terminating NULs the registry stored, so string comparisons in
        // the tests include them.
        out = {type, data.substr(0, size)};
    }
    RegCloseKey(key);
    return out;
}

}  // namespace

// Both dialects must export exactly the text they were parsed from, and must do so again after a
// delete and a re-import from the exported file.
TEST(RegFile, ExportImportRoundTripKeepsEveryType) {
    // The string types' hex data: UTF-16LE under a Version 5.00 header, single bytes in REGEDIT4.
    const struct {
        const char* header;
        const char* expand;
        const char* multi;
        const char* nul;
        bool regedit4;
    } dialects[] = {
        {"Windows Registry Editor Version 5.00", "25,00,77,00,69,00,6e,00,64,00,69,00,72,00,25,00,00,00",
         "6f,00,6e,00,65,00,00,00,74,00,77,00,6f,00,00,00,00,00", "61,00,00,00,62,00,00,00", false},
        {"REGEDIT4", "25,77,69,6e,64,69,72,25,00", "6f,6e,65,00,74,77,6f,00,00", "61,00,62,00", true},
    };
    // A fresh TestMachine per dialect, so the second pass does not start with the first pass's
    // RoundTrip key.
    for (const auto& d : dialects) {
        SCOPED_TRACE(d.header);
        TestMachine m;
        // The lines cover escaped quotes and backslashes in the default value, an all-ones dword,
        // an empty hex(0), a type given only as hex(b), and a "long" value whose first line ends
        // after 22 bytes (00 to 15) with a backslash and a two-space continuation; export must
        // break it at the same place.
        const std::string text =
            std::string(d.header) + "\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\RoundTrip]\r\n"
            "@=\"default \\\"quoted\\\" \\\\ back\"\r\n"
            "\"sz\"=\"abc\"\r\n"
            "\"dw\"=dword:ffffffff\r\n"
            "\"bin\"=hex:0a,ff,00\r\n"
            "\"expand\"=hex(2):" + d.expand + "\r\n"
            "\"multi\"=hex(7):" + d.multi + "\r\n"
            "\"none\"=hex(0):\r\n"
            "\"odd\"=hex(b):01,02,03,04,05,06,07,08\r\n"
            "\"long\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\r\n"
            "  16,17,18,19,1a,1b,1c,1d,1e,1f\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\RoundTrip\\Sub]\r\n"
            "\"nul\"=hex(1):" + d.nul + "\r\n\r\n";
        RegFileContent parsed = ParseRegFile(text);
        // Two bracketed headers, RoundTrip and its Sub, give two keys.
        ASSERT_EQ(parsed.keys.size(), 2u);
        ASSERT_EQ(ApplyRegFile(parsed), 0);

        const auto file = m.Folder() / "out.reg";
        // The export takes the short root name HKCU; the second export below takes the long name,
        // and both must give the same text.
        ASSERT_EQ(ExportRegFile("HKCU\\Software\\RoundTrip", file, d.regedit4), 0);
        EXPECT_EQ(ReadAll(file), text);

        // Delete, import the exported file, export again: the same text.
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &key), 0);
        // Sub is deleted before its parent, so RoundTrip has no subkeys when it goes.
        ASSERT_EQ(RegDeleteKey(key, "RoundTrip\\Sub"), 0);
        ASSERT_EQ(RegDeleteKey(key, "RoundTrip"), 0);
        RegCloseKey(key);
        std::string error;
        ASSERT_EQ(ImportRegFile(file, error), 0) << error;
        ASSERT_EQ(ExportRegFile("HKEY_CURRENT_USER\\Software\\RoundTrip", file, d.regedit4), 0);
        EXPECT_EQ(ReadAll(file), text);

        // The registry holds the ANSI text whatever the file's dialect.
        EXPECT_EQ(ValueOf("HKCU\\Software\\RoundTrip", "expand"), std::make_pair(REG_EXPAND_SZ, std::string("%windir%\0", 9)));
        EXPECT_EQ(ValueOf("HKCU\\Software\\RoundTrip", "multi"), std::make_pair(REG_MULTI_SZ, std::string("one\0two\0\0", 9)));
        EXPECT_EQ(ValueOf("HKCU\\Software\\RoundTrip\\Sub", "nul"), std::make_pair(REG_SZ, std::string("a\0b\0", 4)));
        // The dword is stored as four little-endian bytes.
        EXPECT_EQ(ValueOf("HKCU\\Software\\RoundTrip", "dw"), std::make_pair(REG_DWORD, std::string("\xff\xff\xff\xff", 4)));
    }
}

// Version 5.00 hex(2) data is UTF-16LE, stored in the registry as Windows-1252 bytes; input as
// plain bytes or as a UTF-16 file with a BOM must store the same bytes and export the same text.
TEST(RegFile, Version5TextDataIsUtf16InTheAnsiCodePage) {
    TestMachine m;
    // "%WINDIR%\€é" and one of the five bytes Windows-1252 leaves unassigned, as Windows writes them.
    const std::string expand = std::string("%WINDIR%\\\x80\xe9\x81", 12) + '\0';
    const std::string body = std::string("\"e\"=hex(2):25,00,57,00,49,00,4e,00,44,00,49,00,52,00,25,00,5c,00,ac,20,e9,00,\\\r\n") +
                             "  81,00,00,00\r\n";
    // The data line breaks after 22 bytes (eleven units), the same place an export breaks it.
    const std::string ansi = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\U16]\r\n" + body;
    // The same file saved by Windows' editor: UTF-16LE with its byte-order mark.
    const auto utf16File = [](std::u16string_view text) {
        // Writes the BOM, then each 16-bit unit low byte first.
        std::string out = "\xff\xfe";
        for (const char16_t unit : text) out += std::string{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        return out;
    };
    // AnsiToUtf16 gives the same characters as UTF-16 units, so both files describe one value.
    const std::string utf16 = utf16File(AnsiToUtf16(ansi));
    // The export is compared with the single-byte text even when the input was the UTF-16 file.
    for (const std::string& file : {ansi, utf16}) {
        const auto path = m.Folder() / "in.reg";
        // trunc, so the second pass's file replaces the first's.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
        std::string error;
        ASSERT_EQ(ImportRegFile(path, error), 0) << error;
        EXPECT_EQ(ValueOf("HKCU\\Software\\U16", "e"), std::make_pair(REG_EXPAND_SZ, expand));
        ASSERT_EQ(ExportRegFile("HKCU\\Software\\U16", m.Folder() / "out.reg"), 0);
        // The exported key ends with a blank line, hence the extra "\r\n".
        EXPECT_EQ(ReadAll(m.Folder() / "out.reg"), ansi + "\r\n");
    }

    // What the code page cannot hold, or half a character, is refused with its line.
    const struct {
        std::string text;
        int line;
    } refused[] = {
        {"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Bad]\r\n\"e\"=hex(2):3a,26,00,00\r\n", 4},
        {"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Bad]\r\n\"e\"=hex(7):41,00,42\r\n", 4},
        {utf16File(u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Bad\u263a]\r\n"), 3},
    };
    for (const auto& c : refused) {
        const auto path = m.Folder() / "bad.reg";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
        std::string error;
        EXPECT_EQ(ImportRegFile(path, error), static_cast<LONG>(ERROR_BAD_FORMAT));
        EXPECT_NE(error.find("line " + std::to_string(c.line) + ":"), std::string::npos) << error;
        // The Bad key must not exist after any refusal.
        EXPECT_EQ(ValueOf("HKCU\\Software\\Bad", "e").first, 0xFFFFu);
    }
}

// Value names holding CR, LF, backslashes, quotes, brackets, a semicolon or a lone "@" (which
// would otherwise be the default value), under a key whose name holds \n and ends in \r, must be
// written so that import reads them back as the same names.
TEST(RegFile, NamesWithLineEndsSurviveExportAndImport) {
    TestMachine m;
    const std::string key = "HKCU\\Software\\Odd\\Line\nKey\r";
    const std::vector<std::string> names = {"a\nb", "c\r\nd", "\n", "back\\n slash \"quoted\"", "[x]", ";semi", "@"};
    for (const std::string& name : names) PutText(key, name, name + " data");
    const std::string before = ExportKey("HKCU\\Software\\Odd");
    const auto file = m.Folder() / "odd.reg";
    ASSERT_EQ(ExportRegFile("HKCU\\Software\\Odd", file), 0);
    // Deleting the whole tree means everything checked below comes from the import alone.
    DeleteKeyTree("HKCU\\Software\\Odd");
    std::string error;
    ASSERT_EQ(ImportRegFile(file, error), 0) << error;
    for (const std::string& name : names)
        EXPECT_EQ(ValueOf(key, name.c_str()), std::make_pair(REG_SZ, name + " data" + '\0')) << name;
    // The export taken before the delete must equal one taken after the import, so nothing was
    // added or renamed.
    EXPECT_EQ(ExportKey("HKCU\\Software\\Odd"), before);

    // Older backup archives wrote such names as they stand; their text is still read.
    const std::string old =
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Old\\Line \nKey]\r\n"
        "\"a \r\nb\"=hex(2):25,78,25,00\r\n\"\\\"\nq\"=dword:00000001\r\n\r\n";
    // The Archive dialect reads line ends inside a bracketed key or a quoted name as part of the
    // name; ParseRegFile applies nothing, so the content is checked field by field.
    const RegFileContent content = ParseRegFile(old, RegFileDialect::Archive);
    ASSERT_EQ(content.keys.size(), 1u);
    EXPECT_EQ(content.keys[0].path, "HKEY_CURRENT_USER\\Software\\Old\\Line \nKey");
    ASSERT_EQ(content.keys[0].values.size(), 2u);
    EXPECT_EQ(content.keys[0].values[0].name, "a \r\nb");
    EXPECT_EQ(content.keys[0].values[0].data, std::string("%x%\0", 4));
    EXPECT_EQ(content.keys[0].values[1].name, "\"\nq");
}

// Limits checked: NUL anywhere in a name, key names of at most 255 characters, value names of at
// most 16,383, and keys at most 512 levels deep.
TEST(RegFile, NamesTheRegistryCannotHoldAreRefusedOnEveryRoad) {
    TestMachine m;
    // The root plus 512 one-letter keys.
    const std::string deep512 = [] {
        std::string path = "HKEY_LOCAL_MACHINE";
        for (int i = 0; i < 512; ++i) path += "\\k";
        return path;
    }();
    const std::string header = "REGEDIT4\r\n\r\n";
    const struct {
        const char* name;
        std::string text;
        int line;  // 0: accepted
    } cases[] = {
        {"NUL in a key name", header + "[HKEY_CURRENT_USER\\Software\\A" + std::string(1, '\0') + "B]\r\n", 3},
        {"NUL in a value name", header + "[HKEY_CURRENT_USER\\Software\\A]\r\n\"v" + std::string(1, '\0') + "\"=\"x\"\r\n", 4},
        {"NUL in a key to delete", header + "[-HKEY_CURRENT_USER\\Software\\A" + std::string(1, '\0') + "]\r\n", 3},
        {"key name of 256", header + "[HKEY_CURRENT_USER\\Software\\" + std::string(256, 'n') + "]\r\n", 3},
        {"key name of 255", header + "[HKEY_CURRENT_USER\\Software\\" + std::string(255, 'n') + "]\r\n", 0},
        {"value name of 16,384", header + "[HKEY_CURRENT_USER\\Software\\A]\r\n\"" + std::string(16384, 'v') + "\"=-\r\n", 4},
        {"value name of 16,383", header + "[HKEY_CURRENT_USER\\Software\\A]\r\n\"" + std::string(16383, 'v') + "\"=\"x\"\r\n", 0},
        {"513 levels", header + "[" + deep512 + "\\k]\r\n", 3},
        {"512 levels", header + "[" + deep512 + "]\r\n", 0},
        // HKEY_CURRENT_USER is itself a key of HKEY_USERS.
        {"512 levels below HKEY_CURRENT_USER", header + "[HKEY_CURRENT_USER" + deep512.substr(18) + "]\r\n", 3},
    };
    // The value name of 16,384 is refused even though its line only deletes the value ("=-").
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = m.Folder() / "in.reg";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        std::string error;
        const LONG rc = ImportRegFile(file, error);
        if (c.line == 0) {
            EXPECT_EQ(rc, 0) << error;
            continue;
        }
        EXPECT_EQ(rc, static_cast<LONG>(ERROR_BAD_FORMAT));
        EXPECT_NE(error.find("line " + std::to_string(c.line) + ":"), std::string::npos) << error;
    }
    // The accepted 512-level key was made; the 513-level and 256-character keys were refused and
    // left nothing.
    EXPECT_TRUE(KeyThere(deep512));
    EXPECT_FALSE(KeyThere(deep512 + "\\k"));
    EXPECT_FALSE(KeyThere("HKEY_CURRENT_USER\\Software\\" + std::string(256, 'n')));

    // Content made in code meets the same checks.
    const struct {
        const char* name;
        RegFileKey key;
    } made[] = {
        {"NUL in a key name", {"HKEY_CURRENT_USER\\Software\\A" + std::string(1, '\0') + "B", false, {}}},
        {"NUL in a value name", {"HKEY_CURRENT_USER\\Software\\A", false, {{std::string("v\0w", 3), false, REG_SZ, "x"}}}},
        {"513 levels", {deep512 + "\\k", false, {}}},
    };
    for (const auto& c : made) {
        SCOPED_TRACE(c.name);
        RegFileContent content;
        content.keys.push_back(c.key);
        EXPECT_EQ(ApplyRegFile(content), static_cast<LONG>(ERROR_INVALID_PARAMETER));
    }
    // The name "v\0w" must not have been cut at its NUL and stored as "v".
    EXPECT_FALSE(ValueThere("HKEY_CURRENT_USER\\Software\\A", "v"));
}

// Cases: an unknown header, a value before any key, a dword of nine hex digits, a bad hex digit,
// an unknown root, an unclosed quote and an unclosed bracket. The whole file is parsed before
// anything is applied, so even the "ok" value before the bad dword must not reach the registry.
TEST(RegFile, MalformedFileNamesItsLineAndAppliesNothing) {
    TestMachine m;
    const struct {
        const char* text;
        int line;
    } cases[] = {
        {"REGEDIT5\r\n", 1},
        {"REGEDIT4\r\n\r\n\"v\"=\"x\"\r\n", 3},
        {"REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Bad]\r\n\"ok\"=\"x\"\r\n\"v\"=dword:123456789\r\n", 5},
        {"REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Bad]\r\n\"v\"=hex:0g\r\n", 4},
        {"REGEDIT4\r\n\r\n[HKEY_NOWHERE\\x]\r\n", 3},
        {"REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Bad]\r\n\"v=\"x\"\r\n", 4},
        {"REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Bad\r\n", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto file = m.Folder() / "bad.reg";
        std::ofstream(file, std::ios::binary) << c.text;
        std::string error;
        EXPECT_EQ(ImportRegFile(file, error), static_cast<LONG>(ERROR_BAD_FORMAT));
        EXPECT_NE(error.find("line " + std::to_string(c.line) + ":"), std::string::npos) << error;
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Bad", 0, KEY_READ, &key),
                  static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    }
}

TEST(RegFile, DeletionsAndRegedit4) {
    TestMachine m;
    std::string error;
    const auto file = m.Folder() / "in.reg";
    // LF-only line ends, a short root name inside the file and no blank line between keys are all
    // accepted.
    std::ofstream(file, std::ios::binary) << "REGEDIT4\n\n[HKLM\\SOFTWARE\\Gone\\Deep]\n\"a\"=\"1\"\n"
                                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kept]\n\"a\"=\"1\"\n\"b\"=\"2\"\n";
    ASSERT_EQ(ImportRegFile(file, error), 0) << error;
    // The second file deletes the Gone tree, including its Deep subkey, and only the value "a" of
    // Kept.
    std::ofstream(file, std::ios::binary) << "REGEDIT4\n\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]\n"
                                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kept]\n\"a\"=-\n";
    ASSERT_EQ(ImportRegFile(file, error), 0) << error;
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Gone", 0, KEY_READ, &key), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kept", 0, KEY_READ, &key), 0);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(key, "a", nullptr, nullptr, nullptr, &size), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegQueryValueEx(key, "b", nullptr, nullptr, nullptr, &size), 0);
    RegCloseKey(key);
}

// A read-only subkey makes the tree delete fail; the Elsewhere key earlier in the same file must
// not be applied either.
TEST(RegFile, DeletingATreeHoldingAReadOnlyKeyChangesNothing) {
    TestMachine m;
    PutText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Parent\\Locked", "v", "1");
    PutText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Parent", "p", "1");
    ASSERT_EQ(SetKeyReadOnlyForUser("HKLM\\SOFTWARE\\Parent\\Locked", true), 0);
    // The snapshot covers all of SOFTWARE, so a stray Elsewhere key would show in the comparison.
    const std::string before = ExportKey("HKEY_LOCAL_MACHINE\\SOFTWARE");
    const auto file = m.Folder() / "in.reg";
    std::ofstream(file, std::ios::binary) << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Elsewhere]\r\n\"a\"=\"1\"\r\n"
                                             "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Parent]\r\n";
    std::string error;
    EXPECT_EQ(ImportRegFile(file, error), static_cast<LONG>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ExportKey("HKEY_LOCAL_MACHINE\\SOFTWARE"), before);

    ASSERT_EQ(SetKeyReadOnlyForUser("HKLM\\SOFTWARE\\Parent\\Locked", false), 0);
    // Once the lock is lifted, the same file applies in full.
    EXPECT_EQ(ImportRegFile(file, error), 0) << error;
    EXPECT_FALSE(KeyThere("HKEY_LOCAL_MACHINE\\SOFTWARE\\Parent"));
}
