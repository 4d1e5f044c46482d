/*
 * Tests the version-resource reader of PE images written into a test machine. The product's
 * two-call path (GetFileVersionInfoSize, then GetFileVersionInfo) is compared with the one-pass
 * LoadFileVersionInfo, both by path and within an open MachineFolder. The tests check the fixed
 * info, the translation and the string queries, the error codes for files with no usable resource,
 * links that lead out of the machine, and bounds safety on damaged images and a saved fuzz corpus.
 * Every read goes through VerQueryValue or the internal FindVersionResource, BuildBlock and
 * QueryBlock steps.
 */
#include "os/files/VersionInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "os/files/MachineFiles.h"
#include "os/files/internal/VersionResource.h"
#include "os/types/WinError.h"
#include "tests/support/PeBuilder.h"
#include "tests/support/TestMachine.h"

namespace {

using vantrell::test::BuildPe;
using vantrell::test::PeVersion;
using vantrell::test::TestMachine;
using win::DWORD;
using win::UINT;

constexpr char kExe[] = "C:\\Program Files\\Bad App\\bad.exe";

// Loads a file's version block the way the product does; empty when there is none.
std::vector<char> LoadBlock(const char* path, DWORD* error = nullptr) {
    // The handle is preset to a nonzero value, so the check below shows that the size call writes
    // zero into it.
    DWORD handle = 7;
    const DWORD size = win::GetFileVersionInfoSize(path, &handle);
    // The error is taken right after the size call, before any later call can change it.
    if (error != nullptr) *error = win::GetLastError();
    EXPECT_EQ(handle, 0u);
    if (size == 0) return {};
    std::vector<char> block(size);
    EXPECT_TRUE(win::GetFileVersionInfo(path, 0, size, block.data()) != win::FALSE);
    return block;
}

// Gives "<missing>" when the query fails, and otherwise reads the value as NUL-terminated text.
std::string QueryText(const std::vector<char>& block, const std::string& sub) {
    void* value = nullptr;
    UINT length = 0;
    if (!win::VerQueryValue(block.data(), sub.c_str(), &value, &length)) return "<missing>";
    return static_cast<const char*>(value);
}

PeVersion SampleVersion() {
    PeVersion v;
    v.CompanyName = "Bad Company\x99";  // the trade mark sign is 0x99 in Windows-1252
    v.FileDescription = "Toolbar helper";
    v.FileVersion = "1, 2, 3, 4";
    v.InternalName = "badhelper";
    v.OriginalFilename = "badhelper.dll";
    v.ProductName = "Bad Bar";
    v.ProductVersion = "1.2";
    return v;
}

TEST(VersionInfo, ReadsStringsTranslationAndFixedInfoOfPe32AndPe32Plus) {
    // Each pass builds a fresh machine, so the PE32 and PE32+ images never share files.
    for (const bool plus : {false, true}) {
        SCOPED_TRACE(plus ? "PE32+" : "PE32");
        TestMachine m;
        PeVersion v = SampleVersion();
        v.pe32Plus = plus;
        // These values pass unchanged into dwFileVersionMS and dwFileVersionLS, which the checks
        // below compare.
        v.fileVersionMS = 0x00050001;
        v.fileVersionLS = 0x0A280B00;
        m.WriteFile(kExe, BuildPe(v));
        // The path is spelled in a different case from the one written, so the file is also found
        // without regard to case.
        const auto block = LoadBlock("c:\\program files\\BAD APP\\Bad.exe");
        ASSERT_FALSE(block.empty());

        void* value = nullptr;
        UINT length = 0;
        // The root query "\\" gives the fixed-info structure, whose length must be exactly its
        // size.
        ASSERT_TRUE(win::VerQueryValue(block.data(), "\\", &value, &length));
        ASSERT_EQ(length, sizeof(win::VS_FIXEDFILEINFO));
        win::VS_FIXEDFILEINFO fixed;
        std::memcpy(&fixed, value, sizeof fixed);
        EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(fixed.dwFileVersionMS, 0x00050001u);
        EXPECT_EQ(fixed.dwFileVersionLS, 0x0A280B00u);

        ASSERT_TRUE(win::VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &value, &length));
        ASSERT_EQ(length, 4u);
        const auto* pair = static_cast<const unsigned char*>(value);
        // The translation is two little-endian 16-bit words: language 0x0409 and code page 1200.
        // In hex 1200 is 04B0, which gives the "040904B0" table key below.
        EXPECT_EQ(pair[0] | (pair[1] << 8), 0x0409);
        EXPECT_EQ(pair[2] | (pair[3] << 8), 1200);

        struct Case {
            const char* name;
            const char* text;
        } cases[] = {
            {"CompanyName", "Bad Company\x99"}, {"FileDescription", "Toolbar helper"}, {"FileVersion", "1, 2, 3, 4"},
            {"InternalName", "badhelper"},      {"OriginalFileName", "badhelper.dll"}, {"ProductName", "Bad Bar"},
            {"ProductVersion", "1.2"},          {"LegalCopyright", "<missing>"},
        };
        // "OriginalFileName" differs in case from the OriginalFilename written, so key names match
        // without regard to case. LegalCopyright is never set and must be missing.
        for (const auto& c : cases) {
            EXPECT_EQ(QueryText(block, std::string("\\StringFileInfo\\040904B0\\") + c.name), c.text) << c.name;
        }
        // The table key in lower-case hex still matches. The length is 8 because "Bad Bar" has 7
        // characters plus the NUL.
        ASSERT_TRUE(win::VerQueryValue(block.data(), "\\StringFileInfo\\040904b0\\ProductName", &value, &length));
        EXPECT_EQ(length, 8u) << "the length counts the NUL";
        // A table key that is not in the resource finds nothing, even though the strings exist
        // under another key.
        EXPECT_EQ(QueryText(block, "\\StringFileInfo\\040704E4\\ProductName"), "<missing>");
    }
}

TEST(VersionInfo, TranslationKeysOtherThanEnglish) {
    TestMachine m;
    PeVersion v = SampleVersion();
    // Language 0x0407 with code page 0x04E4 forms the key "040704E4". The 0xC4 byte checks that
    // non-ASCII text comes back unchanged.
    v.language = 0x0407;
    v.codePage = 0x04E4;
    v.extraStrings = {{"Comments", "\xC4rger"}};
    m.WriteFile(kExe, BuildPe(v));
    const auto block = LoadBlock(kExe);
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(QueryText(block, "\\StringFileInfo\\040704E4\\CompanyName"), "Bad Company\x99");
    EXPECT_EQ(QueryText(block, "\\StringFileInfo\\040704E4\\Comments"), "\xC4rger");
}

TEST(VersionInfo, FailsCleanlyWithoutAResource) {
    TestMachine m;
    PeVersion none = SampleVersion();
    none.withVersion = false;
    // This is a complete image, which the two cut cases below trim.
    const std::string good = BuildPe(SampleVersion());
    struct Case {
        const char* name;
        std::string content;
        DWORD error;
    } cases[] = {
        {"no version resource", BuildPe(none), win::ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"text file", "just some text, not an image", win::ERROR_BAD_EXE_FORMAT},
        {"empty file", "", win::ERROR_BAD_EXE_FORMAT},
        {"cut in the headers", good.substr(0, 0x90), win::ERROR_BAD_EXE_FORMAT},
        {"cut in the resource", good.substr(0, good.size() - 0x1F0), win::ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"MZ only", "MZ", win::ERROR_BAD_EXE_FORMAT},
    };
    // Each case overwrites the same file, so the checks read only that case's content.
    for (const auto& c : cases) {
        m.WriteFile(kExe, c.content);
        DWORD error = 0;
        EXPECT_TRUE(LoadBlock(kExe, &error).empty()) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        // Even with an ample buffer, the read fails.
        std::vector<char> buffer(4096);
        EXPECT_FALSE(win::GetFileVersionInfo(kExe, 0, static_cast<DWORD>(buffer.size()), buffer.data())) << c.name;
        // The vector starts with three bytes, so the check that it is empty shows that the failing
        // load clears it.
        std::vector<win::BYTE> once(3, 1);
        EXPECT_FALSE(win::LoadFileVersionInfo(kExe, once)) << c.name;
        EXPECT_EQ(win::GetLastError(), c.error) << c.name;
        EXPECT_TRUE(once.empty()) << c.name;
    }
    DWORD error = 0;
    // A missing file reports ERROR_FILE_NOT_FOUND. For a folder, only an empty block is required.
    EXPECT_TRUE(LoadBlock("C:\\Program Files\\Bad App\\missing.exe", &error).empty());
    EXPECT_EQ(error, win::ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(LoadBlock("C:\\Program Files\\Bad App", &error).empty());
}

// The image with its resource section moved `by` bytes further into the file.
std::string WithSectionMovedBy(std::string pe, std::uint32_t by) {
    // Reads a little-endian field of 1, 2 or 4 bytes at a file offset. It assumes a little-endian
    // host.
    const auto get = [&](std::size_t at, std::size_t bytes) {
        std::uint32_t value = 0;
        std::memcpy(&value, pe.data() + at, bytes);
        return value;
    };
    // The PE header offset sits at 0x3C. The section table starts 24 bytes after it, plus the
    // optional header size stored at PE header offset + 20.
    const std::uint32_t peOffset = get(0x3C, 4);
    const std::size_t section = peOffset + 24 + get(peOffset + 20, 2);
    // Offset 20 of the first section header holds its raw-data file offset. The zeros go in there,
    // and only that field is patched, so the section's in-memory addresses stay as they were.
    const std::uint32_t raw = get(section + 20, 4);
    pe.insert(raw, std::string(by, '\0'));
    const std::uint32_t moved = raw + by;
    std::memcpy(pe.data() + section + 20, &moved, 4);
    return pe;
}

// The one-pass load reads through cached blocks of the file: wherever the resource lies, and
// however large, it gives the block the two calls give.
TEST(VersionInfo, OneReadGivesTheSameBlockWhereverTheResourceLies) {
    TestMachine m;
    PeVersion big = SampleVersion();
    // A 20000-byte string makes the resource larger than one 16384-byte block.
    big.extraStrings = {{"Comments", std::string(20000, 'c')}};
    struct Case {
        const char* name;
        std::string image;
    } cases[] = {
        {"at the start", BuildPe(SampleVersion())},
        {"across the first block's end", WithSectionMovedBy(BuildPe(SampleVersion()), 16384 - 200)},
        {"several blocks in", WithSectionMovedBy(BuildPe(SampleVersion()), 3 * 16384 + 5)},
        {"larger than a block", WithSectionMovedBy(BuildPe(big), 1000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m.WriteFile(kExe, c.image);
        // The two-call block serves as the reference that the one-pass load must match byte for
        // byte.
        const std::vector<char> twice = LoadBlock(kExe);
        ASSERT_FALSE(twice.empty());
        std::vector<win::BYTE> once;
        ASSERT_TRUE(win::LoadFileVersionInfo(kExe, once));
        // A successful one-pass load leaves ERROR_SUCCESS as the last error.
        EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);
        EXPECT_TRUE(once == std::vector<win::BYTE>(twice.begin(), twice.end()));
        const std::vector<char> text(once.begin(), once.end());
        EXPECT_EQ(QueryText(text, "\\StringFileInfo\\040904B0\\CompanyName"), "Bad Company\x99");
    }
    // Named in another case, the file is found by searching the folders.
    std::vector<win::BYTE> once;
    EXPECT_TRUE(win::LoadFileVersionInfo("c:\\PROGRAM FILES\\bad app\\BAD.EXE", once));
    EXPECT_FALSE(once.empty());
}

// The file is reached beneath drive C: one folder at a time: through a link, on the way or at the
// end, to an image outside the machine, nothing is read and the link is refused; the file itself
// is read in any spelling.
TEST(VersionInfo, AFileBehindALinkIsNotRead) {
    TestMachine m;
    // This folder lies outside the machine's drive, so only links can reach it.
    const std::filesystem::path outside = m.Folder() / "outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "bad.exe", std::ios::binary) << BuildPe(SampleVersion());
    PeVersion inside = SampleVersion();
    inside.CompanyName = "Inside";
    m.WriteFile(kExe, BuildPe(inside));
    // There is one folder link, tested as a step on the way, and one file link, tested at the end
    // of the path.
    std::filesystem::create_directory_symlink(outside, m.Host("C:\\Program Files\\Linked"));
    std::filesystem::create_symlink(outside / "bad.exe", m.Host("C:\\Program Files\\Bad App\\link.exe"));
    struct Case {
        const char* path;
        // The loop reads 0 as "must read".
        DWORD error;  // 0: read
    } cases[] = {
        {kExe, 0},
        {"c:\\program files\\BAD APP\\Bad.Exe", 0},
        {"C:\\Program Files\\Linked\\bad.exe", win::ERROR_ACCESS_DENIED},
        {"C:\\PROGRAM FILES\\linked\\BAD.EXE", win::ERROR_ACCESS_DENIED},
        {"C:\\Program Files\\Bad App\\link.exe", win::ERROR_ACCESS_DENIED},
        {"C:\\Program Files\\Bad App\\..\\Linked\\bad.exe", win::ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        DWORD error = 0;
        const std::vector<char> block = LoadBlock(c.path, &error);
        EXPECT_EQ(error, c.error) << c.path;
        if (c.error == 0) {
            EXPECT_EQ(QueryText(block, "\\StringFileInfo\\040904B0\\CompanyName"), "Inside") << c.path;
        } else {
            EXPECT_TRUE(block.empty()) << c.path;
        }
        std::vector<win::BYTE> once;
        // The one-pass load must agree with the two-call path: it succeeds only for the readable
        // cases and leaves the vector empty on failure.
        EXPECT_EQ(win::LoadFileVersionInfo(c.path, once) != win::FALSE, c.error == 0) << c.path;
        EXPECT_EQ(once.empty(), c.error != 0) << c.path;
    }
}

// Read in a folder held open, by the name its listing gives, a file gives the block and the error
// the read by path gives, whatever it holds; a link is refused there as on the path.
TEST(VersionInfo, AFolderHeldOpenGivesWhatThePathGives) {
    TestMachine m;
    const std::filesystem::path outside = m.Folder() / "outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "bad.exe", std::ios::binary) << BuildPe(SampleVersion());
    PeVersion none = SampleVersion();
    none.withVersion = false;
    const struct {
        const char* name;
        std::string content;
    } files[] = {
        {"bad.exe", BuildPe(SampleVersion())}, {"none.dll", BuildPe(none)}, {"text.dll", "just some text"},
        {"empty.dll", ""},
    };
    for (const auto& f : files) m.WriteFile(std::string("C:\\Program Files\\Bad App\\") + f.name, f.content);
    std::filesystem::create_symlink(outside / "bad.exe", m.Host("C:\\Program Files\\Bad App\\link.exe"));
    // The folder stays open for the loop below.
    const win::MachineFolder folder("C:\\Program Files\\Bad App\\");
    ASSERT_TRUE(folder.IsOpen());
    for (const char* name : {"bad.exe", "BAD.EXE", "none.dll", "text.dll", "empty.dll", "link.exe", "missing.exe"}) {
        // Both vectors start with the same three bytes, so equality also shows that the two loads
        // clear or fill them alike.
        std::vector<win::BYTE> byPath(3, 1);
        const auto pathRead = win::LoadFileVersionInfo((std::string("C:\\Program Files\\Bad App\\") + name).c_str(), byPath);
        const DWORD pathError = win::GetLastError();
        std::vector<win::BYTE> held(3, 1);
        // The name is checked in any case, including a link and a missing file, against the path
        // read's result and last error.
        EXPECT_EQ(win::LoadFileVersionInfo(folder, name, held), pathRead) << name;
        EXPECT_EQ(win::GetLastError(), pathError) << name;
        EXPECT_TRUE(held == byPath) << name;
    }
    std::vector<win::BYTE> held;
    EXPECT_TRUE(win::LoadFileVersionInfo(folder, "bad.exe", held));
    const std::vector<char> text(held.begin(), held.end());
    EXPECT_EQ(QueryText(text, "\\StringFileInfo\\040904B0\\CompanyName"), "Bad Company\x99");
    // The vector is reused here after a successful load, and is expected to be refused on the
    // link.
    EXPECT_FALSE(win::LoadFileVersionInfo(folder, "link.exe", held));
    EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
}

// Names are compared in place when they are ASCII and through Windows-1252 otherwise.
TEST(VersionInfo, NamesAreFoundWithoutRegardToAsciiCase) {
    TestMachine m;
    PeVersion v = SampleVersion();
    // "Caf\xe9 Name" and "Caf\xc9 Name" are kept as separate entries, because only ASCII letters
    // fold. "Cafe" is a shorter name beside them.
    v.extraStrings = {{"Caf\xe9 Name", "latte"}, {"Cafe", "plain"}, {"Caf\xc9 Name", "second"}};
    m.WriteFile(kExe, BuildPe(v));
    const std::vector<char> block = LoadBlock(kExe);
    const std::string table = "\\STRINGFILEINFO\\040904b0\\";
    EXPECT_EQ(QueryText(block, table + "companyname"), "Bad Company\x99");
    EXPECT_EQ(QueryText(block, table + "CAF\xe9 NAME"), "latte");
    EXPECT_EQ(QueryText(block, table + "caf\xc9 name"), "second") << "only ASCII letters fold";
    EXPECT_EQ(QueryText(block, table + "CAFE"), "plain");
    // A name that is only a prefix of stored names does not match.
    EXPECT_EQ(QueryText(block, table + "Caf"), "<missing>");
    EXPECT_EQ(QueryText(block, table + "Cafe Name"), "<missing>");
}

TEST(VersionInfo, TooSmallBufferIsRefused) {
    TestMachine m;
    m.WriteFile(kExe, BuildPe(SampleVersion()));
    const DWORD size = win::GetFileVersionInfoSize(kExe, nullptr);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size, 'X');
    // One byte short of the reported size must be refused with ERROR_INSUFFICIENT_BUFFER.
    EXPECT_FALSE(win::GetFileVersionInfo(kExe, 0, size - 1, block.data()));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INSUFFICIENT_BUFFER);
}

// Every byte of a good image flipped in turn, and every cut of it: nothing may read outside the
// image (the sanitizer build checks), and what still parses answers queries.
TEST(VersionInfo, DamagedImagesNeverReadOutOfBounds) {
    PeVersion v = SampleVersion();
    const std::string good = BuildPe(v);
    // Images whose resource is not found are skipped. For the rest, every successful query must
    // point to a value that lies wholly inside the built block.
    auto exercise = [](const std::string& image) {
        std::string raw;
        if (win::version::FindVersionResource(win::version::MemoryImage(image), raw) != win::ERROR_SUCCESS) return;
        std::vector<win::BYTE> block(win::version::BlockSizeFor(raw.size()));
        win::version::BuildBlock(raw, block.data());
        for (const char* sub : {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\040904B0\\CompanyName",
                                "\\StringFileInfo\\040904B0", "\\StringFileInfo\\040904B0\\ProductVersion\\x"}) {
            const void* value = nullptr;
            UINT length = 0;
            if (win::version::QueryBlock(block.data(), sub, &value, &length)) {
                const auto* at = static_cast<const win::BYTE*>(value);
                ASSERT_GE(at, block.data());
                ASSERT_LE(at + length, block.data() + block.size());
            }
        }
    };
    for (size_t i = 0; i < good.size(); ++i) {
        // Each byte is changed in three ways: all bits, the top bit and the low bit, which gives
        // three damaged images per byte.
        for (const unsigned char flip : {0xFF, 0x80, 0x01}) {
            std::string bad = good;
            bad[i] = static_cast<char>(bad[i] ^ flip);
            exercise(bad);
        }
    }
    // Cuts are taken every 7 bytes, from an empty image up to one just short of the whole.
    for (size_t cut = 0; cut < good.size(); cut += 7) exercise(good.substr(0, cut));
}

TEST(VersionInfo, SavedFuzzCorpusParses) {
    const auto corpus = std::filesystem::path(VANTRELL_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "version";
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    int files = 0;
    int parsed = 0;
    // Only raw trees that CheckVersionTree accepts are built and queried, and each one counts as
    // parsed.
    auto query = [&](std::string raw) {
        if (!win::version::CheckVersionTree(raw)) return;
        ++parsed;
        std::vector<win::BYTE> block(win::version::BlockSizeFor(raw.size()));
        win::version::BuildBlock(raw, block.data());
        const void* value = nullptr;
        UINT length = 0;
        if (win::version::QueryBlock(block.data(), "\\StringFileInfo\\040904B0\\CompanyName", &value, &length)) {
            // A CompanyName found in the corpus is either empty, when its length is 0, or exactly
            // "Corpus Co".
            EXPECT_EQ(std::string(static_cast<const char*>(value)), length == 0 ? "" : "Corpus Co");
        }
    };
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream data;
        data << in.rdbuf();
        ++files;
        std::string raw;
        // Each corpus file is tried twice: once as an image, through its resource, and once as a
        // bare version tree.
        if (win::version::FindVersionResource(win::version::MemoryImage(data.str()), raw) == win::ERROR_SUCCESS)
            query(raw);
        query(data.str());
    }
    // These are floors on how many files the corpus holds and how many still parse, so a missing
    // or broken corpus fails the test.
    EXPECT_GE(files, 10);
    EXPECT_GE(parsed, 3) << "the good images and the bare tree of the corpus still parse";
}

}  // namespace
