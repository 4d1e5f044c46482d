/*
 * Tests reading and writing registry files in the .reg text format. ParseRegFile and ApplyRegFile
 * load text into the registry, ExportRegFile writes a key tree to a file, and ImportRegFile parses
 * and applies a file, reporting the line of the first error. The round trip checks that export
 * reproduces the input byte for byte, including CR LF endings, escapes, typed hex values and the
 * wrapping of long hex lines. The other tests cover rejected files, which leave the registry
 * untouched, and the deletion syntax under the older REGEDIT4 header.
 */
#include "os/RegFile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "os/Registry.h"
#include "os/WinError.h"
#include "tests/support/TestMachine.h"

using namespace win;
using vantrell::test::TestMachine;

namespace {

// Reads in binary mode so CR LF pairs are compared exactly as written.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(RegFile, ExportImportRoundTripKeepsEveryType) {
    TestMachine m;
    // The exact text an export must produce: one value of each type, a long binary value wrapped
    // with a trailing backslash and a two-space indent, and a blank line after each key.
    const std::string text =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\RoundTrip]\r\n"
        "@=\"default \\\"quoted\\\" \\\\ back\"\r\n"
        "\"sz\"=\"abc\"\r\n"
        "\"dw\"=dword:ffffffff\r\n"
        "\"bin\"=hex:0a,ff,00\r\n"
        "\"expand\"=hex(2):25,77,69,6e,64,69,72,25,00\r\n"
        "\"multi\"=hex(7):6f,6e,65,00,74,77,6f,00,00\r\n"
        "\"none\"=hex(0):\r\n"
        "\"odd\"=hex(b):01,02,03,04,05,06,07,08\r\n"
        "\"long\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\r\n"
        "  16,17,18,19,1a,1b,1c,1d,1e,1f\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\RoundTrip\\Sub]\r\n"
        "\"nul\"=hex(1):61,00,62,00\r\n\r\n";
    // Two key sections parse to two keys, and applying them creates both.
    RegFileContent parsed = ParseRegFile(text);
    ASSERT_EQ(parsed.keys.size(), 2u);
    ASSERT_EQ(ApplyRegFile(parsed), 0);

    const auto file = m.Folder() / "out.reg";
    // The short root name HKCU is used here and the full name in the second export; both must give
    // the same text.
    ASSERT_EQ(ExportRegFile("HKCU\\Software\\RoundTrip", file), 0);
    EXPECT_EQ(ReadAll(file), text);

    // Delete, import the exported file, export again: the same text.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &key), 0);
    // Sub is removed before its parent, so the whole tree is gone before the import.
    ASSERT_EQ(RegDeleteKey(key, "RoundTrip\\Sub"), 0);
    ASSERT_EQ(RegDeleteKey(key, "RoundTrip"), 0);
    RegCloseKey(key);
    std::string error;
    ASSERT_EQ(ImportRegFile(file, error), 0) << error;
    ASSERT_EQ(ExportRegFile("HKEY_CURRENT_USER\\Software\\RoundTrip", file), 0);
    EXPECT_EQ(ReadAll(file), text);

    DWORD type = 0, v = 0, size = sizeof v;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\RoundTrip", 0, KEY_READ, &key), 0);
    // dword:ffffffff reads back as REG_DWORD 0xFFFFFFFF, the top of the 32-bit range.
    ASSERT_EQ(RegQueryValueEx(key, "dw", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size), 0);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(v, 0xFFFFFFFFu);
    RegCloseKey(key);
}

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
        // The Bad key must not exist after any failure, even when earlier lines were valid, so
        // nothing from the file is applied.
        EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Bad", 0, KEY_READ, &key),
                  static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    }
}

TEST(RegFile, DeletionsAndRegedit4) {
    TestMachine m;
    std::string error;
    const auto file = m.Folder() / "in.reg";
    // REGEDIT4 header, LF-only endings and the short HKLM root. Creating Gone\Deep also creates
    // Gone.
    std::ofstream(file, std::ios::binary) << "REGEDIT4\n\n[HKLM\\SOFTWARE\\Gone\\Deep]\n\"a\"=\"1\"\n"
                                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kept]\n\"a\"=\"1\"\n\"b\"=\"2\"\n";
    ASSERT_EQ(ImportRegFile(file, error), 0) << error;
    // The second import: [-key] removes Gone together with its subkey Deep, and "a"=- removes only
    // value a from Kept.
    std::ofstream(file, std::ios::binary) << "REGEDIT4\n\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]\n"
                                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kept]\n\"a\"=-\n";
    ASSERT_EQ(ImportRegFile(file, error), 0) << error;
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Gone", 0, KEY_READ, &key), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kept", 0, KEY_READ, &key), 0);
    DWORD size = 0;
    // The deleted value reports ERROR_FILE_NOT_FOUND, while b is still there.
    EXPECT_EQ(RegQueryValueEx(key, "a", nullptr, nullptr, nullptr, &size), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegQueryValueEx(key, "b", nullptr, nullptr, nullptr, &size), 0);
    RegCloseKey(key);
}
