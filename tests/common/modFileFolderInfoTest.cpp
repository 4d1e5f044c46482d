/*
 * Tests the modFileFolder routines that read a file's version texts, its XOR checksum, its MD5 and
 * a folder's total size, using files written into a TestMachine. The engine's GetFileInformation
 * and Program's copy run on the same files and are compared where their truncation and error
 * handling differ. The error reporter installed in SetUp collects every report the trap raises, so
 * each test can check what, if anything, was reported.
 */
#include "common/modFileFolderInfo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/ErrorTrap.h"
#include "os/types/RuntimeError.h"
#include "tests/support/PeBuilder.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::FILE_VERSION_INFO;
using vantrell::test::BuildPe;
using vantrell::test::PeVersion;
using vantrell::test::TestMachine;

// One report caught by the trap: its error number, the method it names and the extra text.
struct Reported {
    long number;
    std::string method, extra;
};

class FileInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Routes every trapped error into reported; TearDown clears the reporter so it does not
        // outlive this fixture object.
        vantrell::SetErrorReporter([this](const win::RuntimeError& e, const std::string& method, const std::string& extra) {
            reported.push_back({e.Number, method, extra});
        });
    }
    void TearDown() override { vantrell::SetErrorReporter(nullptr); }

    // A version resource with all eight texts filled and each one distinct, so a field read into
    // the wrong slot shows in the comparison.
    static PeVersion FullVersion() {
        PeVersion v;
        v.CompanyName = "Bad Soft Inc.";
        v.FileDescription = "Toolbar helper";
        v.FileVersion = "1.2.3.4";
        v.InternalName = "badhelp";
        v.LegalCopyright = "(c) Bad Soft";
        v.OriginalFilename = "badhelp.dll";
        v.ProductName = "Bad Toolbar";
        v.ProductVersion = "1.2";
        return v;
    }
    // The order matches FullVersion and the expected vectors below; the record spells
    // OriginalFileName while PeVersion spells OriginalFilename.
    static std::vector<std::string> Fields(const FILE_VERSION_INFO& i) {
        return {i.CompanyName,    i.FileDescription,  i.FileVersion, i.InternalName,
                i.LegalCopyright, i.OriginalFileName, i.ProductName, i.ProductVersion};
    }

    TestMachine m;
    std::vector<Reported> reported;
};

TEST_F(FileInfoTest, ReadsTheEightTextsOfTheFirstTranslation) {
    struct Case {
        std::uint16_t language, codePage;
    } const cases[] = {{0x0409, 1200}, {0x0407, 0x04E4}, {0x0409, 0xFDE9}};
    for (const auto& c : cases) {
        PeVersion v = FullVersion();
        v.language = c.language;
        v.codePage = c.codePage;
        m.WriteFile("C:\\Bad\\badhelp.dll", BuildPe(v));
        // Both copies take the same arguments, so the loop runs each one against the same rebuilt
        // file.
        for (auto* get : {&modFileFolder::GetFileInformation, &modFileFolder::Program::GetFileInformation}) {
            FILE_VERSION_INFO info;
            EXPECT_TRUE(get("C:\\Bad\\badhelp.dll", info));
            EXPECT_EQ(Fields(info), (std::vector<std::string>{"Bad Soft Inc.", "Toolbar helper", "1.2.3.4", "badhelp",
                                                              "(c) Bad Soft", "badhelp.dll", "Bad Toolbar", "1.2"}))
                << std::hex << c.language << "/" << c.codePage;
        }
    }
    EXPECT_TRUE(reported.empty());
}

TEST_F(FileInfoTest, AMissingStringEmptiesItsFieldAndFilesWithoutAResourceLeaveTheRecordAlone) {
    PeVersion v = FullVersion();
    v.LegalCopyright.clear();
    m.WriteFile("C:\\Bad\\nocopy.dll", BuildPe(v));
    FILE_VERSION_INFO info;
    // A stale value shows that a missing string clears its field instead of leaving what the
    // caller had.
    info.LegalCopyright = "stale";
    ASSERT_TRUE(modFileFolder::GetFileInformation("C:\\Bad\\nocopy.dll", info));
    EXPECT_EQ(info.LegalCopyright, "");
    EXPECT_EQ(info.CompanyName, "Bad Soft Inc.");
    EXPECT_EQ(info.ProductVersion, "1.2");

    PeVersion none;
    none.withVersion = false;
    m.WriteFile("C:\\Bad\\plain.exe", BuildPe(none));
    m.WriteFile("C:\\Bad\\text.exe", "MZ not really");
    std::string truncated = BuildPe(FullVersion());
    truncated.resize(truncated.size() / 2);
    m.WriteFile("C:\\Bad\\cut.exe", truncated);
    // No resource, not a PE, cut in half, missing, a folder, empty text and a non-path all return
    // true and leave every field as it was, FileVersion included.
    for (const char* path : {"C:\\Bad\\plain.exe", "C:\\Bad\\text.exe", "C:\\Bad\\cut.exe", "C:\\Bad\\missing.exe",
                             "C:\\Bad", "", "not a path"}) {
        FILE_VERSION_INFO kept;
        kept.CompanyName = "kept";
        kept.ProductName = "kept too";
        EXPECT_TRUE(modFileFolder::GetFileInformation(path, kept)) << path;
        EXPECT_TRUE(modFileFolder::Program::GetFileInformation(path, kept)) << path;
        EXPECT_EQ(kept.CompanyName, "kept") << path;
        EXPECT_EQ(kept.ProductName, "kept too") << path;
        EXPECT_EQ(kept.FileVersion, "") << path;
    }
    EXPECT_TRUE(reported.empty()) << "a file without a version resource is no error";
}

// A translation table cut to half an entry: the engine's copy reports the file and gives false, the
// program's reports it and goes on.
TEST_F(FileInfoTest, AMalformedTranslationTableIsReportedThroughTheTrap) {
    m.WriteFile("C:\\Bad\\half.dll", vantrell::test::BuildPeWithHalfTranslation(FullVersion()));
    FILE_VERSION_INFO info;
    info.CompanyName = "kept";
    // The engine's copy runs first, then the program's on the same record; CompanyName must still
    // be "kept" after both.
    const bool engine = modFileFolder::GetFileInformation("C:\\Bad\\half.dll", info);
    const bool program = modFileFolder::Program::GetFileInformation("C:\\Bad\\half.dll", info);
    EXPECT_TRUE(program);
    EXPECT_EQ(info.CompanyName, "kept");
    EXPECT_FALSE(engine);
    // One report from each copy, both naming the method and the file.
    ASSERT_EQ(reported.size(), 2u);
    for (const auto& r : reported) {
        EXPECT_EQ(r.method, "GetFileInformation");
        EXPECT_EQ(r.extra, "Unable to get version information of file:C:\\Bad\\half.dll");
    }
}

TEST_F(FileInfoTest, LongTextsAreCutAtTheBuffer) {
    PeVersion v = FullVersion();
    v.FileDescription = std::string(1500, 'd');
    m.WriteFile("C:\\Bad\\long.dll", BuildPe(v));
    FILE_VERSION_INFO engine, program;
    ASSERT_TRUE(modFileFolder::GetFileInformation("C:\\Bad\\long.dll", engine));
    ASSERT_TRUE(modFileFolder::Program::GetFileInformation("C:\\Bad\\long.dll", program));
    // A 1500-character text is cut to 999 characters by the engine's copy and to 254 by the
    // program's; the other fields still read in full.
    EXPECT_EQ(engine.FileDescription, std::string(999, 'd'));
    EXPECT_EQ(program.FileDescription, std::string(254, 'd'));
    EXPECT_EQ(engine.ProductName, "Bad Toolbar");
}

TEST_F(FileInfoTest, XorChecksumSkipsTheFirstByteAndReadsNothingItCannot) {
    std::string big(200000, '\0');
    std::uint8_t expected = 0;
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>((i * 7 + 3) & 0xFF);
        // Byte 0 is left out of the expected value, matching the checksum's skipping of the first
        // byte.
        if (i > 0) expected ^= static_cast<std::uint8_t>(big[i]);
    }
    struct Case {
        std::string content;
        std::uint8_t sum;
    } const cases[] = {{"\x4D\x5A\x90", 0xCA}, {"", 0}, {"\xFF", 0}, {"\x01\x01\x01", 0}, {big, expected}};
    for (const auto& c : cases) {
        m.WriteFile("C:\\sum.bin", c.content);
        EXPECT_EQ(modFileFolder::GetFileXorChecksum("C:\\sum.bin"), c.sum) << c.content.size() << " bytes";
    }
    EXPECT_EQ(modFileFolder::GetFileXorChecksum("C:\\missing.bin"), 0);
    // Reading a missing path must not create it.
    EXPECT_FALSE(fs::exists(m.Host("C:\\missing.bin"))) << "a missing file is not created";
    EXPECT_EQ(modFileFolder::GetFileXorChecksum("C:\\WINDOWS"), 0);
    EXPECT_EQ(modFileFolder::GetFileXorChecksum(""), 0);
    fs::permissions(m.Host("C:\\sum.bin"), fs::perms::none);
    // Checked only when the permission change really blocks reading.
    if (::access(m.Host("C:\\sum.bin").c_str(), R_OK) != 0) {  // not when the tests run as root
        EXPECT_EQ(modFileFolder::GetFileXorChecksum("C:\\sum.bin"), 0);
    }
    EXPECT_TRUE(reported.empty());

    // XorByteArray skips its first element too: 0x5A ^ 0x90 ^ 0x00 = 0xCA.
    EXPECT_EQ(modFileFolder::XorByteArray({0x4D, 0x5A, 0x90, 0x00}), 0xCA);
    EXPECT_EQ(modFileFolder::XorByteArray({}), 0);
}

TEST_F(FileInfoTest, Md5IsLowerCaseHexAndEmptyForAnUnreadableFile) {
    m.WriteFile("C:\\abc.txt", "abc");
    m.WriteFile("C:\\empty.txt", "");
    EXPECT_EQ(modFileFolder::GetFileMd5("C:\\abc.txt"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(modFileFolder::GetFileMd5("C:\\empty.txt"), "d41d8cd98f00b204e9800998ecf8427e");
    // Missing files and folders give the empty text rather than a digest.
    EXPECT_EQ(modFileFolder::GetFileMd5("C:\\missing.txt"), "");
    EXPECT_EQ(modFileFolder::GetFileMd5("C:\\WINDOWS"), "");
}

TEST_F(FileInfoTest, FolderSizeCountsTheWholeTree) {
    m.WriteFile("C:\\Big\\a.bin", std::string(1000, 'a'));
    m.WriteFile("C:\\Big\\Sub\\b.bin", std::string(234, 'b'));
    // Sizes add up across the subfolder: 1000 + 234 = 1234.
    EXPECT_EQ(modFileFolder::GetFolderSize("C:\\Big"), 1234);
    // An empty path gives 0, while a missing folder raises vbErrPathNotFound to the caller.
    EXPECT_EQ(modFileFolder::GetFolderSize(""), 0);
    try {
        modFileFolder::GetFolderSize("C:\\NoSuchFolder");
        ADD_FAILURE() << "a missing folder raises to the caller";
    } catch (const win::RuntimeError& e) {
        EXPECT_EQ(e.Number, win::vbErrPathNotFound);
    }
}

}  // namespace
