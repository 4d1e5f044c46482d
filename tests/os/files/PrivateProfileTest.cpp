/*
 * Tests the emulated INI-file functions on a simulated machine. Each test builds a fresh
 * TestMachine, writes a file under its C: drive, then checks reading, truncation, listing, writing
 * and rereading after a change. Read and ReadList give GetPrivateProfileString a buffer one byte
 * larger than the size they pass and fill it with 'X'. A write past the stated size then shows as
 * a changed last byte.
 */
#include "os/files/PrivateProfile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "os/types/WinError.h"
#include "tests/support/TestMachine.h"

namespace {

using vantrell::test::TestMachine;
using win::DWORD;
using win::FALSE;

// The folder of this path exists only once a test writes a file into it; CreatesReplacesAndDeletes
// relies on that for its first, failing write.
constexpr char kIni[] = "C:\\Program Files\\App\\db.ini";

std::string Read(const char* section, const char* key, const char* def, DWORD size = 500, DWORD* count = nullptr,
                 const char* file = kIni) {
    // One extra byte as a sentinel: with size 4 the buffer has five bytes and index 4 must stay
    // 'X'.
    std::vector<char> buffer(size + 1, 'X');
    const DWORD n = win::GetPrivateProfileString(section, key, def, buffer.data(), size, file);
    if (count != nullptr) *count = n;
    // The returned count excludes the terminator, so the byte at that index must be the NUL.
    EXPECT_EQ(buffer[n], '\0');
    EXPECT_EQ(buffer[size], 'X') << "wrote past the buffer";
    // Built from the count rather than up to the first NUL, so a wrong count shows as a mismatch.
    return std::string(buffer.data(), n);
}

// A NUL-separated list as the names it holds; checks the closing double NUL.
std::vector<std::string> ReadList(const char* section, DWORD size = 500, DWORD* count = nullptr) {
    std::vector<char> buffer(size + 1, 'X');
    // A null key asks for a list instead of a value; the default text is never expected in it.
    const DWORD n = win::GetPrivateProfileString(section, nullptr, "unused", buffer.data(), size, kIni);
    if (count != nullptr) *count = n;
    EXPECT_EQ(buffer[n], '\0');
    // With size 7 and sections "One", "Two", the buffer holds "One\0T\0\0": n is 5, and both
    // buffer[5] and buffer[6] are NUL.
    if (n == size - 2) {
        EXPECT_EQ(buffer[n + 1], '\0') << "a list cut short ends in two NULs";
    }
    EXPECT_EQ(buffer[size], 'X');
    std::vector<std::string> names;
    // Names are split at each single NUL up to the count; an empty list returns 0 and yields no
    // names.
    for (size_t pos = 0; pos < n;) {
        std::string name(buffer.data() + pos);
        pos += name.size() + 1;
        names.push_back(name);
    }
    return names;
}

TEST(GetPrivateProfileString, ReadsValuesAsTheProductExpects) {
    TestMachine m;
    m.WriteFile(kIni,
                "; comment\r\n"
                "[Database]\r\n"
                "DB_Date=14/12/2026\r\n"
                "  Spaced Key  =   value with trailing blanks   \r\n"
                "Empty=\r\n"
                "Quoted=\"  inside  \"\r\n"
                "no equals sign here\r\n"
                "Dup=first\r\n"
                "Dup=second\n"
                "[Messages]\r"
                "86=Scanning\r"
                "[database]\r\n"
                "Late=ignored\r\n");
    // Each case reads with the default size of 500, so nothing here is truncated.
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* expected;
    } cases[] = {
        {"Database", "DB_Date", "none", "14/12/2026"},
        {"DATABASE", "db_date", "none", "14/12/2026"},                     // no case
        {"Database", "Spaced Key", "", "value with trailing blanks   "},  // trailing blanks stay
        {"Database", "Empty", "def", ""},                                 // present but empty: not the default
        {"Database", "Quoted", "", "  inside  "},
        {"Database", "Dup", "", "first"},
        {"Database", "no equals sign here", "def", "def"},
        {"Messages", "86", "", "Scanning"},                               // CR-only line ends
        {"Database", "Late", "def", "def"},                               // a repeated section is not read
        {"Database", "Missing", "default  ", "default"},                  // the default loses trailing blanks
        {"Nowhere", "DB_Date", "dflt", "dflt"},
        {"Database", "Missing", nullptr, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
    }
    // A missing file in an existing folder and a path on another drive both fall back to the
    // default.
    EXPECT_EQ(Read("Database", "X", "dflt", 500, nullptr, "C:\\Program Files\\App\\none.ini"), "dflt");
    EXPECT_EQ(Read("Database", "X", "dflt", 500, nullptr, "D:\\elsewhere.ini"), "dflt");
}

TEST(GetPrivateProfileString, CutsToSizeMinusOne) {
    TestMachine m;
    m.WriteFile(kIni, "[M]\r\nlong=" + std::string(600, 'a') + "\r\nshort=abc\r\n");
    DWORD count = 0;
    // A 600-character value in a 500-byte buffer keeps 499 characters, leaving the last byte for
    // the NUL.
    EXPECT_EQ(Read("M", "long", "", 500, &count), std::string(499, 'a'));
    EXPECT_EQ(count, 499u);
    EXPECT_EQ(Read("M", "short", "", 4, &count), "abc");
    EXPECT_EQ(Read("M", "short", "", 3, &count), "ab");
    EXPECT_EQ(Read("M", "short", "", 1, &count), "");
    // The default is cut the same way: size 5 keeps "defa".
    EXPECT_EQ(Read("M", "missing", "defaultText", 5, &count), "defa");
    char untouched = 'Z';
    // Size 0 leaves the buffer untouched and returns 0.
    EXPECT_EQ(win::GetPrivateProfileString("M", "short", "", &untouched, 0, kIni), 0u);
    EXPECT_EQ(untouched, 'Z');
}

TEST(GetPrivateProfileString, ListsSectionsAndKeys) {
    TestMachine m;
    // Holds a commented-out key, a blank line and a section with no keys; only "a" and "c" count
    // as keys of One.
    m.WriteFile(kIni, "[One]\r\na=1\r\n;b=2\r\nc=3\r\n\r\n[Two]\r\n[Three]\r\nx=\r\n");
    EXPECT_EQ(ReadList(nullptr), (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_EQ(ReadList("one"), (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(ReadList("Two").empty());
    EXPECT_TRUE(ReadList("Missing").empty());
    // Cut short: still double-NUL ended, and the count is size-2.
    DWORD count = 0;
    // Size 7 fits "One", a cut "T" and two NULs, so the count is 5, that is size minus 2.
    const auto cut = ReadList(nullptr, 7, &count);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(cut, (std::vector<std::string>{"One", "T"}));
}

TEST(GetPrivateProfileString, SurvivesJunk) {
    TestMachine m;
    std::string junk;
    // 4096 bytes of non-text, including NULs, come before any section.
    for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 37) & 0xFF);
    // Adds a 1 MiB value, a header without "]", a line with an empty key and a lone "[" at the
    // very end.
    junk += "\r\n[Good]\r\nkey=" + std::string(1 << 20, 'v') + "\r\n[unclosed\r\n=novalue\r\n[";
    m.WriteFile(kIni, junk);
    DWORD count = 0;
    EXPECT_EQ(Read("Good", "key", "", 64, &count), std::string(63, 'v'));
    // The unclosed header still opens a section named "unclosed", and the empty key finds
    // "=novalue".
    EXPECT_EQ(Read("unclosed", "", "d", 64), "novalue");
    // These list calls check only what ReadList checks: termination and the sentinel.
    ReadList(nullptr);
    ReadList("Good");
}

TEST(GetPrivateProfileInt, ReadsLeadingNumber) {
    TestMachine m;
    m.WriteFile(kIni, "[S]\r\nn=42\r\nneg=-7\r\ntail=12abc\r\ntext=abc\r\nempty=\r\n");
    // Only the leading digits are read: "12abc" gives 12, while "abc" and an empty value give 0,
    // not the default.
    EXPECT_EQ(win::GetPrivateProfileInt("S", "n", 5, kIni), 42u);
    // The negative value comes back as an unsigned number and is cast back to compare with -7.
    EXPECT_EQ(static_cast<win::INT>(win::GetPrivateProfileInt("S", "neg", 5, kIni)), -7);
    EXPECT_EQ(win::GetPrivateProfileInt("S", "tail", 5, kIni), 12u);
    EXPECT_EQ(win::GetPrivateProfileInt("S", "text", 5, kIni), 0u);
    EXPECT_EQ(win::GetPrivateProfileInt("S", "empty", 5, kIni), 0u);
    EXPECT_EQ(win::GetPrivateProfileInt("S", "missing", 5, kIni), 5u);
}

TEST(WritePrivateProfileString, CreatesReplacesAndDeletes) {
    TestMachine m;
    // The first write fails because the folder is absent; writing other.txt creates that folder
    // for the steps.
    ASSERT_TRUE(win::WritePrivateProfileString("Database", "DB_Date", "01/02/2026", kIni) == FALSE)
        << "the folder does not exist yet";
    EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
    m.WriteFile("C:\\Program Files\\App\\other.txt", "");

    // Each step gives the whole file expected after it, so the steps depend on their order. Keys
    // match regardless of case: the section header keeps its spelling while the key line takes the
    // new one. A new key goes to the end of its section, a null value deletes the key, deleting an
    // absent key still succeeds, and a null key removes the whole section.
    struct Step {
        const char* section;
        const char* key;
        const char* value;
        const char* file;
    } steps[] = {
        {"Database", "DB_Date", "01/02/2026", "[Database]\r\nDB_Date=01/02/2026\r\n"},
        {"database", "db_date", "03/04/2026", "[Database]\r\ndb_date=03/04/2026\r\n"},
        {"Other", "A", "1", "[Database]\r\ndb_date=03/04/2026\r\n[Other]\r\nA=1\r\n"},
        {"Database", "New", "x ", "[Database]\r\ndb_date=03/04/2026\r\nNew=x \r\n[Other]\r\nA=1\r\n"},
        {"Database", "db_date", nullptr, "[Database]\r\nNew=x \r\n[Other]\r\nA=1\r\n"},
        {"Database", "absent", nullptr, "[Database]\r\nNew=x \r\n[Other]\r\nA=1\r\n"},
        {"DATABASE", nullptr, nullptr, "[Other]\r\nA=1\r\n"},
    };
    for (const auto& s : steps) {
        EXPECT_TRUE(win::WritePrivateProfileString(s.section, s.key, s.value, kIni) != FALSE);
        EXPECT_EQ(m.ReadFile(kIni), s.file) << (s.key ? s.key : "(section)");
    }
    EXPECT_EQ(Read("Other", "A", ""), "1");
    // A null section name is refused.
    EXPECT_TRUE(win::WritePrivateProfileString(nullptr, "A", "1", kIni) == FALSE);
}

TEST(WritePrivateProfileString, RefusesTextsThatWouldAddLines) {
    TestMachine m;
    m.WriteFile(kIni, "[Other]\r\nA=1\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"S", "k", "v\r\n[Other]\r\nA=2"},
        {"S", "k", "v\nx=y"},
        {"S", "k=A", "v"},
        {"S\r\n[Other", "A", "3"},
        {"Other]x", "A", "3"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(win::WritePrivateProfileString(c.section, c.key, c.value, kIni) == FALSE) << c.value;
        EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(m.ReadFile(kIni), "[Other]\r\nA=1\r\n");
}

TEST(WritePrivateProfileString, KeepsOtherLinesAndMakesCrLf) {
    TestMachine m;
    // The input uses LF only; after the write every line ends in CRLF and the comment stays. The
    // new key follows x=1, before the blank line.
    m.WriteFile(kIni, "; keep me\n[A]\nx=1\n\n[B]\ny=2\n");
    ASSERT_TRUE(win::WritePrivateProfileString("A", "z", "3", kIni) != FALSE);
    EXPECT_EQ(m.ReadFile(kIni), "; keep me\r\n[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n");
    // No temporary files are left beside it.
    int entries = 0;
    // Exactly one entry in the folder means no temporary file is left beside the INI file.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(m.Host(kIni).parent_path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(WritePrivateProfileString, LeavesReadOnlyFileAlone) {
    TestMachine m;
    m.WriteFile(kIni, "[A]\r\nx=1\r\n");
    // The file is made read-only, so the write must fail with access denied and leave the content
    // as it was.
    chmod(m.Host(kIni).c_str(), 0444);
    EXPECT_TRUE(win::WritePrivateProfileString("A", "x", "2", kIni) == FALSE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
    EXPECT_EQ(m.ReadFile(kIni), "[A]\r\nx=1\r\n");
}

TEST(PrivateProfile, BareFileNameIsInTheWindowsFolder) {
    TestMachine m;
    // A bare file name resolves to C:\WINDOWS, and a read using other case finds the same file and
    // keys.
    ASSERT_TRUE(win::WritePrivateProfileString("windows", "load", "C:\\bad.exe", "win.ini") != FALSE);
    EXPECT_EQ(m.ReadFile("C:\\WINDOWS\\win.ini"), "[windows]\r\nload=C:\\bad.exe\r\n");
    char buffer[100];
    win::GetPrivateProfileString("Windows", "Load", "", buffer, sizeof buffer, "WIN.INI");
    EXPECT_STREQ(buffer, "C:\\bad.exe");
}

}  // namespace

namespace {

// Sets a file's time stamp.
void SetWriteTime(const std::filesystem::path& host, std::filesystem::file_time_type when) {
    std::filesystem::last_write_time(host, when);
}

}  // namespace

// A file read before is read again as soon as it differs in size or time stamp, even when it is
// rewritten within the same second or keeps its time stamp.
TEST(GetPrivateProfileString, SeesEveryRewriteOfAFileReadBefore) {
    TestMachine m;
    m.WriteFile(kIni, "[Messages]\r\n51=Spyware Name:\r\n");
    const auto host = m.Host(kIni);
    // The time stamp is set a minute back, so every later rewrite gets a different stamp.
    const auto old = std::filesystem::last_write_time(host) - std::chrono::seconds(60);
    SetWriteTime(host, old);
    EXPECT_EQ(Read("Messages", "51", ""), "Spyware Name:");
    // A second read of the unchanged file returns the same value.
    EXPECT_EQ(Read("Messages", "51", ""), "Spyware Name:");

    m.WriteFile(kIni, "[Messages]\r\n51=Threat Name:\r\n");  // another size, a new time stamp
    EXPECT_EQ(Read("Messages", "51", ""), "Threat Name:");
    // The same length as before, so only the time stamp reveals the change.
    m.WriteFile(kIni, "[Messages]\r\n51=Threat Name?\r\n");  // the same size
    EXPECT_EQ(Read("Messages", "51", ""), "Threat Name?");
    SetWriteTime(host, old);
    EXPECT_EQ(Read("Messages", "51", ""), "Threat Name?");
    // The old stamp is restored after this rewrite, so only the new size reveals it.
    m.WriteFile(kIni, "[Messages]\r\n51=A longer name:\r\n");  // the old time stamp put back
    SetWriteTime(host, old);
    EXPECT_EQ(Read("Messages", "51", ""), "A longer name:");
    // The same name now spelt otherwise on disk is found by its case-blind search again.
    std::filesystem::remove(host);
    // The file is replaced by one named in other case; the case-blind lookup must find it instead
    // of reusing what it read before.
    std::ofstream(host.parent_path() / "DB.INI") << "[Messages]\r\n51=Other case\r\n";
    EXPECT_EQ(Read("Messages", "51", ""), "Other case");
    std::filesystem::remove(host.parent_path() / "DB.INI");
    // With the file gone, the read falls back to the default.
    EXPECT_EQ(Read("Messages", "51", "gone"), "gone");
}
